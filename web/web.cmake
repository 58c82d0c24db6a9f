# The browser build (emscripten): the game's library from the same sources,
# with the browser's side of the platform seam, linked into build/web/ beside
# our page and the data package. Included by the root CMakeLists.txt under
# emscripten, in place of everything native.
#
#   emcmake cmake -S . -B build/web-cmake -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/web-cmake

set(JOGO_WEB_DIR ${PROJECT_SOURCE_DIR}/build/web CACHE PATH "Where the playable page goes")

# Exceptions are caught (around the frame loop and the stage's creation), and
# the browser build turns them off by default.
set(JOGO_WEB_COMPILE -fexceptions)
# - ASYNCIFY: the frame loop yields to the browser once a frame. Only the calls
#   that lead to the yield are rewritten for it (main, SDL_main, the try around
#   the frame loop, which is an invoke_ call, and Jogo::run): direct calls all;
#   a yield behind a virtual call would need ASYNCIFY_IGNORE_INDIRECT off.
# - The background alone needs more than the default heap.
# - Images decode in wasm with stb_image (the browser's own decoder applies PNG
#   gamma and changes colours), through our IMG_Load_RW, which calls the
#   decoder by name: -O2 and up drop those exports unless asked for.
# - The data package comes in its own file, so the file system must be there
#   without --preload-file; exit() reports the status to the page.
set(JOGO_WEB_LINK
    -fexceptions -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1 "-sASYNCIFY_IMPORTS=['invoke_*']"
    -sALLOW_MEMORY_GROWTH=1 -sSTB_IMAGE=1
    "-sEXPORTED_FUNCTIONS=_main,_malloc,_free,_stbi_load_from_memory,_stbi_image_free"
    --js-library ${PROJECT_SOURCE_DIR}/Source/web/library_images.js
    -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=web)

file(GLOB JOGO_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Source/*.cpp)
# Not here: the native side of the platform seam (the browser's is in the
# executable), and what only the collision demo and the stage checker use.
list(REMOVE_ITEM JOGO_SOURCES ${PROJECT_SOURCE_DIR}/Source/platform.cpp
     ${PROJECT_SOURCE_DIR}/Source/main.cpp ${PROJECT_SOURCE_DIR}/Source/stagecheck.cpp
     ${PROJECT_SOURCE_DIR}/Source/stagemap.cpp ${PROJECT_SOURCE_DIR}/Source/rgbimage.cpp)
# The image loader is the browser's own: the native one builds on parts of
# SDL_image that the browser's has not.
list(REMOVE_ITEM JOGO_SOURCES ${PROJECT_SOURCE_DIR}/Source/imagefile.cpp)
list(APPEND JOGO_SOURCES ${PROJECT_SOURCE_DIR}/Source/web/imagefile.cpp)
add_library(jogo_core STATIC ${JOGO_SOURCES})
target_include_directories(jogo_core PUBLIC ${PROJECT_SOURCE_DIR}/Header)
target_compile_options(jogo_core PUBLIC ${JOGO_WEB_COMPILE})

add_executable(jogo Source/web/platform.cpp)
target_link_libraries(jogo PRIVATE jogo_core)
target_link_options(jogo PRIVATE ${JOGO_WEB_LINK})
set_target_properties(jogo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${JOGO_WEB_DIR} LINK_DEPENDS
                                      ${PROJECT_SOURCE_DIR}/Source/web/library_images.js)

foreach(target jogo_core jogo)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(JOGO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endforeach()

# The data package: everything under data/, mounted at /data, loaded by
# jogo-data.js before the game starts. Tests make their own the same way.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(JOGO_FILE_PACKAGER ${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py)
file(GLOB_RECURSE JOGO_DATA_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*)
add_custom_command(
  OUTPUT ${JOGO_WEB_DIR}/jogo.data ${JOGO_WEB_DIR}/jogo-data.js
  COMMAND ${Python3_EXECUTABLE} ${JOGO_FILE_PACKAGER} ${JOGO_WEB_DIR}/jogo.data
          --preload ${PROJECT_SOURCE_DIR}/data@/data --js-output=${JOGO_WEB_DIR}/jogo-data.js
  DEPENDS ${JOGO_DATA_FILES}
  COMMENT "Packing data/ for the browser")

# The page and its script, copied as they are.
set(JOGO_PAGE_FILES index.html page.js page.css)
set(JOGO_PAGE_OUTPUTS)
foreach(file ${JOGO_PAGE_FILES})
  add_custom_command(
    OUTPUT ${JOGO_WEB_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${file} ${JOGO_WEB_DIR}/${file}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/${file})
  list(APPEND JOGO_PAGE_OUTPUTS ${JOGO_WEB_DIR}/${file})
endforeach()
add_custom_target(jogo_web_files ALL DEPENDS ${JOGO_WEB_DIR}/jogo.data ${JOGO_PAGE_OUTPUTS})
