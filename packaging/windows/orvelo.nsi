; The Windows installer: orvelo.exe and orvelo-cli.exe for the user who installs them (no
; administrator needed), a Start-menu shortcut, an uninstaller and the "Apps & features" entry.
; scripts/package-windows.sh calls makensis with these definitions:
;   VERSION   the project's version, e.g. 0.1.0
;   STAGE     the folder of what is installed: the stripped programs (cmake --install
;             --strip), README.txt and LICENSE.txt, as the zip holds them too
;   FILES     a generated include with the macros OrveloInstallFiles and OrveloRemoveFiles,
;             one line per file in STAGE, so a new program needs no change here
;   ICON      the program's icon (.ico)
;   OUTFILE   the installer to write
Unicode true
; The 64-bit stub: the programs are 64-bit, and Wine without its 32-bit half runs no other.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS all

!define PRODUCT "orvelo"
!define PUBLISHER "The orvelo developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The window is the program the Start menu and "Apps & features" show; a build that has only
; the command-line program shows that one.
!if /FileExists "${STAGE}/orvelo.exe"
  !define MAIN_EXE "orvelo.exe"
!else
  !define MAIN_EXE "orvelo-cli.exe"
!endif

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; Installed for the one user, like the program's own files ("jpg.bin" in the folder it starts
; in): no administrator prompt, and nothing for other users to clean up.
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

; The folder the program starts in, from the Start menu and from the finish page alike: the
; window writes "jpg.bin" into the folder it starts in, and the program's own folder is no place
; for the user's files (the uninstaller would have to leave it behind with them).
!define START_FOLDER "$DOCUMENTS"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "${FILES}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${MAIN_EXE}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The installer and the uninstaller speak the language of Windows' interface: Chinese where it
; is Chinese, English everywhere else (the first language is the one for every other).
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString FinishText ${LANG_ENGLISH} "$(^NameDA) has been installed on your computer. Started \
from the Start menu or from this page, it works in your Documents folder: that is where it \
writes jpg.bin.$\r$\n$\r$\nClick Finish to close Setup."
LangString FinishText ${LANG_SIMPCHINESE} "$(^NameDA) 已经成功安装到本机。从开始菜单或本页启动时，\
它在你的“文档”文件夹中工作：jpg.bin 就写在那里。$\r$\n$\r$\n点击 [完成(F)] 关闭安装程序。"

; The file's properties in both languages; Windows shows the one of its interface.
!macro VersionInfo LANG DESCRIPTION
  VIAddVersionKey /LANG=${LANG} "ProductName" "${PRODUCT}"
  VIAddVersionKey /LANG=${LANG} "ProductVersion" "${VERSION}"
  VIAddVersionKey /LANG=${LANG} "FileVersion" "${VERSION}"
  VIAddVersionKey /LANG=${LANG} "FileDescription" "${DESCRIPTION}"
  VIAddVersionKey /LANG=${LANG} "CompanyName" "${PUBLISHER}"
  VIAddVersionKey /LANG=${LANG} "LegalCopyright" "${PUBLISHER}"
!macroend
VIProductVersion "${VERSION}.0"
!insertmacro VersionInfo ${LANG_ENGLISH} "${PRODUCT} ${VERSION} setup"
!insertmacro VersionInfo ${LANG_SIMPCHINESE} "${PRODUCT} ${VERSION} 安装程序"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Function StartProgram
  SetOutPath "${START_FOLDER}"
  Exec '"$INSTDIR\${MAIN_EXE}"'
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  !insertmacro OrveloInstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut's working folder is the output folder at the time it is made.
  SetOutPath "${START_FOLDER}"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${MAIN_EXE}" "" "$INSTDIR\${MAIN_EXE}" 0
  SetOutPath "$INSTDIR"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${MAIN_EXE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; "Apps & features" shows the size in KiB as the installer counted it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  !insertmacro OrveloRemoveFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; Windows' folder for programs of one user, made by the installer when it was the first:
  ; removed only when nothing else is in it.
  RMDir "$LOCALAPPDATA\Programs"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
