; The Windows installer: the folder package.py laid out, installed for the
; current user (no administrator needed; the program's folder, where the game
; writes stdout.txt and stderr.txt, stays writable), with a Start-menu entry
; and an uninstaller. Silent with /S, into another folder with /D=FOLDER.
;
;   makensis -DVERSION=0.1.0 -DSOURCE=<the folder> -DOUTFILE=<setup.exe> jogo.nsi

Unicode true
; A 64-bit installer, as the game is (and wine without 32-bit support runs it).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Jogo"

Name "Jogo ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Jogo"
InstallDirRegKey HKCU "Software\Jogo" "InstallDir"
Icon "${SOURCE}\jogo.ico"
UninstallIcon "${SOURCE}\jogo.ico"
BrandingText "Jogo ${VERSION}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Jogo"
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "Software\Jogo" "InstallDir" "$INSTDIR"

  ; The shortcut starts the game in its own folder, beside its stage.
  CreateDirectory "$SMPROGRAMS\Jogo"
  CreateShortCut "$SMPROGRAMS\Jogo\Jogo.lnk" "$INSTDIR\jogo.exe" "" "$INSTDIR\jogo.ico" 0
  CreateShortCut "$SMPROGRAMS\Jogo\Jogo collision demo.lnk" "$INSTDIR\jogo-demo.exe" "" \
                 "$INSTDIR\jogo.ico" 0
  CreateShortCut "$SMPROGRAMS\Jogo\Uninstall Jogo.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Jogo"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\jogo.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; What the installer put there, and the game's two output files; a stage
  ; the player kept in the folder stays.
  Delete "$INSTDIR\*.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\jogo.ico"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\stdout.txt"
  Delete "$INSTDIR\stderr.txt"
  RMDir /r "$INSTDIR\data"
  RMDir /r "$INSTDIR\licences"
  RMDir "$INSTDIR"
  RMDir /r "$SMPROGRAMS\Jogo"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Jogo"
SectionEnd
