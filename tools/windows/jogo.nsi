; The Windows installer: the folder package.py laid out, installed for the
; current user (no administrator needed; the program's folder, where the game
; writes stdout.txt and stderr.txt, stays writable), with a Start-menu entry
; and an uninstaller. Silent with /S, into another folder with /D=FOLDER.
;
;   makensis -DVERSION=0.1.0 -DSOURCE=<the folder> -DOUTFILE=<setup.exe> \
;            -DFILES=<files.nsh> -DPUBLISHER=... -DADDRESS=... -DSIZE_KB=... \
;            -DRUNNING=<the programs' running name> jogo.nsi
;
; What it writes is exactly the list package.py made (FILES): each shipped
; file, as its uninstaller removes it again, and nothing else of the folder.
; - A folder it did not make that already holds something (C:\Games, a
;   download folder) gets a new folder Jogo inside it: the game is never
;   mixed with other programs' files. When that too holds something else,
;   it refuses.
; - Each file it writes is noted in the registry with its time as written
;   (Software\Jogo\Files). The uninstaller, and an upgrade, remove a file only
;   while it still has that time: a file the player changed since is theirs.
;   An upgrade first removes the previous version's unchanged files (so a
;   file the new one no longer ships goes), then installs; a changed shipped
;   file of the stage keeps its changes under a new name beside the new one
;   ("fase1 (yours).txt"), and the installer says so.
; - While a game runs (any of the programs holds RUNNING), it asks the
;   player to close it; a silent install stops with status 3 instead.
; Exit status of a silent install: 0 done, 2 the folder refused, 3 a game
; runs.

Unicode true
; A 64-bit installer, as the game is (and wine without 32-bit support runs it).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
ManifestSupportedOS Win7 Win8 Win8.1 Win10

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Jogo"
!define FILES_KEY "Software\Jogo\Files"

!include "${FILES}"

Name "Jogo ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Jogo"
InstallDirRegKey HKCU "Software\Jogo" "InstallDir"
Icon "${SOURCE}\jogo.ico"
UninstallIcon "${SOURCE}\jogo.ico"
BrandingText "Jogo ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Jogo"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "Jogo ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright 2026 ${PUBLISHER}"

Page directory "" "" LeaveDirectory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var Kept ; the player's changed files kept beside the new ones, for the end

; True (1 in $0) when $INSTDIR is missing or empty.
!macro FolderEmpty un
Function ${un}FolderEmpty
  StrCpy $0 1
  ClearErrors
  FindFirst $1 $2 "$INSTDIR\*.*"
  IfErrors done
  next:
    StrCmp $2 "" close
    StrCmp $2 "." more
    StrCmp $2 ".." more
    StrCpy $0 0
    Goto close
  more:
    FindNext $1 $2
    IfErrors close
    Goto next
  close:
    FindClose $1
  done:
FunctionEnd
!macroend
!insertmacro FolderEmpty ""

; 1 in $0 when $INSTDIR is the folder this game was installed into.
Function FolderOurs
  StrCpy $0 0
  ReadRegStr $1 HKCU "Software\Jogo" "InstallDir"
  StrCmp $1 $INSTDIR 0 +3
  IfFileExists "$INSTDIR\uninstall.exe" 0 +2
  StrCpy $0 1
FunctionEnd

; A folder that holds other things gets a new folder Jogo in it; 1 in $0
; when the install may go on, else 0 with the reason said.
Function ChooseFolder
  StrCpy $0 1
  Call FolderOurs
  StrCmp $0 1 ok
  Call FolderEmpty
  StrCmp $0 1 ok
  StrCpy $INSTDIR "$INSTDIR\Jogo"
  Call FolderOurs
  StrCmp $0 1 ok
  Call FolderEmpty
  StrCmp $0 1 ok
  MessageBox MB_ICONSTOP "$INSTDIR already holds other files.$\r$\nChoose an empty folder for Jogo." /SD IDOK
  StrCpy $0 0
  ok:
FunctionEnd

Function .onInit
  IfSilent 0 done
  Call ChooseFolder
  StrCmp $0 1 done
  SetErrorLevel 2
  Quit
  done:
FunctionEnd

Function LeaveDirectory
  StrCpy $R0 $INSTDIR
  Call ChooseFolder
  StrCmp $0 1 0 refused
  StrCmp $R0 $INSTDIR done
  MessageBox MB_OKCANCEL|MB_ICONINFORMATION "$R0 already holds other files: Jogo goes into a new folder in it,$\r$\n$INSTDIR" IDOK done
  refused:
  StrCpy $INSTDIR $R0
  Abort ; stays on the page
  done:
FunctionEnd

; Waits while a game runs, asking the player to close it.
!macro WaitForNoGame un
Function ${un}WaitForNoGame
  check:
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING}") p .r0'
    IntPtrCmp $0 0 free
    System::Call 'kernel32::CloseHandle(p r0)'
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Jogo is running. Close the game, then choose Retry." /SD IDCANCEL IDRETRY check
    SetErrorLevel 3
    Quit
  free:
FunctionEnd
!macroend
!insertmacro WaitForNoGame ""
!insertmacro WaitForNoGame "un."

; The time of the file $R5 (relative to $INSTDIR) as written, in $R1, or "".
!macro Stamp un
Function ${un}Stamp
  ClearErrors
  GetFileTime "$INSTDIR\$R5" $R1 $R2
  IfErrors 0 +3
  StrCpy $R1 ""
  Return
  StrCpy $R1 "$R1 $R2"
FunctionEnd
!macroend
!insertmacro Stamp ""
!insertmacro Stamp "un."

; Removes $R5 when it is as this installer, or the one before, wrote it.
!macro RemoveShipped un
Function ${un}RemoveShipped
  ReadRegStr $R3 HKCU "${FILES_KEY}" $R5
  StrCmp $R3 "" keep
  Call ${un}Stamp
  StrCmp $R1 $R3 0 keep
  Delete "$INSTDIR\$R5"
  Return
  keep:
    IfFileExists "$INSTDIR\$R5" 0 +2
    DetailPrint "Kept $R5: changed since it was installed"
FunctionEnd
!macroend
!insertmacro RemoveShipped ""
!insertmacro RemoveShipped "un."

; The previous version's files, where the player left them as they were.
Function RemovePrevious
  Call FolderOurs
  StrCmp $0 1 0 done
  StrCpy $R4 0
  loop:
    EnumRegValue $R5 HKCU "${FILES_KEY}" $R4
    StrCmp $R5 "" done
    IntOp $R4 $R4 + 1
    Call RemoveShipped
    Goto loop
  done:
  DeleteRegKey HKCU "${FILES_KEY}"
FunctionEnd

; A file of the stage at $R5 still there is the player's own: it moves
; beside, as "$R6 (yours)$R7", numbered when that name is taken.
Function KeepTheirs
  IfFileExists "$INSTDIR\$R5" 0 done
  StrCpy $R9 "$R6 (yours)$R7"
  StrCpy $R8 1
  taken:
    IfFileExists "$INSTDIR\$R9" 0 free
    IntOp $R8 $R8 + 1
    StrCpy $R9 "$R6 (yours $R8)$R7"
    Goto taken
  free:
  Rename "$INSTDIR\$R5" "$INSTDIR\$R9"
  DetailPrint "Your changed $R5 is kept as $R9"
  StrCpy $Kept "$Kept$\r$\n    $R9"
  done:
FunctionEnd

; Notes the file $R5 as written.
Function Record
  Call Stamp
  WriteRegStr HKCU "${FILES_KEY}" $R5 $R1
FunctionEnd

Section "Jogo"
  Call WaitForNoGame
  StrCpy $Kept ""
  Call RemovePrevious
  CreateDirectory "$INSTDIR"
  WriteRegStr HKCU "Software\Jogo" "InstallDir" "$INSTDIR"
  !insertmacro JOGO_INSTALL_FILES
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut starts the game in its own folder, beside its stage.
  CreateDirectory "$SMPROGRAMS\Jogo"
  CreateShortCut "$SMPROGRAMS\Jogo\Jogo.lnk" "$INSTDIR\jogo.exe" "" "$INSTDIR\jogo.ico" 0
  CreateShortCut "$SMPROGRAMS\Jogo\Jogo collision demo.lnk" "$INSTDIR\jogo-demo.exe" "" \
                 "$INSTDIR\jogo.ico" 0
  CreateShortCut "$SMPROGRAMS\Jogo\Uninstall Jogo.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Jogo"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\jogo.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${ADDRESS}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "${ADDRESS}"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  StrCmp $Kept "" +2
  MessageBox MB_ICONINFORMATION "You had changed files of the stage that this version replaces. Yours are kept beside the new ones:$Kept" /SD IDOK
SectionEnd

Section "Uninstall"
  Call un.WaitForNoGame
  ; The files it wrote, each while unchanged; the game's two output files.
  !insertmacro JOGO_UNINSTALL_FILES
  Delete "$INSTDIR\stdout.txt"
  Delete "$INSTDIR\stderr.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Each folder it made, when nothing is left in it.
  !insertmacro JOGO_UNINSTALL_FOLDERS
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Jogo\Jogo.lnk"
  Delete "$SMPROGRAMS\Jogo\Jogo collision demo.lnk"
  Delete "$SMPROGRAMS\Jogo\Uninstall Jogo.lnk"
  RMDir "$SMPROGRAMS\Jogo"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Jogo"
SectionEnd
