; The lcdpic installer for 64-bit Windows, made by scripts/windows-package.sh:
;   makensis -DVERSION=x.y -DSOURCE=<unpacked program folder> -DFILES=<files.nsh>
;            -DOUTFILE=<setup.exe> packaging/lcdpic.nsi
; An administrator installs for every user of the machine into Program
; Files\lcdpic; anyone else installs for themselves alone, without
; administrator rights, into their own programs folder. Both get the
; Start-menu entries and an uninstaller listed among the installed programs.
; /S installs silently (for every user when run by an administrator).
; A 64-bit installer for 64-bit programs: it needs no 32-bit layer.
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "lcdpic"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_USE_PROGRAMFILES64
!include MultiUser.nsh
!include MUI2.nsh

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user  ; raised by MultiUser.nsh where the person may

!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\lcdpic-gui.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${SOURCE}\README.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; Chinese first: the installer speaks it unless the system's language is
; another one it knows.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

LangString WindowEntry ${LANG_SIMPCHINESE} "lcdpic 图片下载"
LangString WindowEntry ${LANG_ENGLISH} "lcdpic picture download"
LangString PromptEntry ${LANG_SIMPCHINESE} "lcdpic 命令提示符"
LangString PromptEntry ${LANG_ENGLISH} "lcdpic command prompt"
LangString UninstallEntry ${LANG_SIMPCHINESE} "卸载 lcdpic"
LangString UninstallEntry ${LANG_ENGLISH} "Uninstall lcdpic"

Function .onInit
  SetRegView 64
  !insertmacro MULTIUSER_INIT
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "lcdpic"
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The Start menu: the window, and a command prompt that finds lcdpic.
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\$(WindowEntry).lnk" "$INSTDIR\lcdpic-gui.exe"
  SetOutPath "$PROFILE"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\$(PromptEntry).lnk" "$SYSDIR\cmd.exe" \
    '/k "set "PATH=$INSTDIR;%PATH%" && lcdpic --version"'
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\$(UninstallEntry).lnk" "$INSTDIR\uninstall.exe"

  ; Listed among the installed programs, for the current user or all.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lcdpic-gui.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; Only what the installer put there: a folder chosen by hand may hold
  ; the person's own files too.
  !include "${FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; Its entries in either language: it may be removed in another than the
  ; one it was installed in.
  Delete "$SMPROGRAMS\${PRODUCT}\*.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
