// Names in data files that lead somewhere other than a plain file: a folder,
// a FIFO nobody writes to, a device that never ends or is always empty. Each
// reader gives its own error line and status 1 at once, without waiting on
// the FIFO or reading the device for ever. Every case runs in a child with a
// time limit (limitChildTime).

#include "child.h"
#include "gamedata.h"
#include "gamelines.h"
#include "npc.h"
#include "pc.h"
#include "png.h"
#include "scratch.h"
#include "spritebase.h"
#include "stage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes `path` the given kind of thing that is not a plain file.
void makeOdd(const std::string& kind, const std::string& path) {
    std::remove(path.c_str());
    rmdir(path.c_str());
    if (kind == "folder") {
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else if (kind == "FIFO") {
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    } else {
        ASSERT_EQ(symlink(kind.c_str(), path.c_str()), 0) << kind; // a device
    }
}

struct Reader {
    const char* name;
    const char* path; // the name the reader is given
    std::function<void()> read;
    const char* out; // the whole of standard output
    const char* err; // the game's lines on standard error
};

} // namespace

TEST(DataFiles, ANameThatIsNotAPlainFileEndsTheGameWithThatFilesLine) {
    ScratchDir dir;
    writeFrame("data/a.png", 4, 4);
    writeStageFile("data/bg_stage.txt", "data/odd", {});

    auto stage = [](const char* file) {
        return [file] {
            try {
                Stage stage(file);
            } catch (const std::exception&) {
                std::exit(1);
            }
        };
    };
    const Reader readers[] = {
        {"stage file", "data/fase1.txt", stage("data/fase1.txt"), "",
         "Stage:: error on file: data/fase1.txt\n"},
        {"player file", "data/pc_1.txt", [] { PC pc("data/pc_1.txt"); }, "",
         "PC:: error on file: data/pc_1.txt\n"},
        {"enemy file", "data/npc.txt", [] { NPC npc("data/npc.txt", 0); }, "",
         "NPC:: error on file: data/npc.txt\n"},
        {"frame", "data/odd",
         [] {
             SpriteBase table;
             table.addSprite("data/odd", MainSprite, 100);
         },
         "SpriteBase:: Error getting spritedata/odd\n", ""},
        {"background", "data/odd", stage("data/bg_stage.txt"), "",
         "Stage:: error loading background: data/odd\n"},
    };
    for (const char* kind : {"folder", "FIFO", "/dev/zero", "/dev/null", "/dev/tty"}) {
        for (const Reader& reader : readers) {
            SCOPED_TRACE(std::string(reader.name) + " is " + kind);
            makeOdd(kind, reader.path);
            const ChildResult r = runChild([&] {
                limitChildTime(5);
                reader.read();
            });
            EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, reader.out);
            EXPECT_EQ(gameLines(r.err), reader.err);
            std::remove(reader.path);
            rmdir(reader.path);
        }
    }
}
