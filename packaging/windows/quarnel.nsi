; SPDX-License-Identifier: GPL-3.0-or-later
; Quarnel's installer for Windows: per user, without administrator rights. Made by
; scripts/windows/build with Debian's makensis:
;   makensis -DVERSION=<version> -DSTAGE=<folder with the programs> -DFILES=<files.nsh>
;            -DICON=<quarnel.ico> -DOUTFILE=<setup.exe> quarnel.nsi
; FILES defines QUARNEL_INSTALL_FILES and QUARNEL_REMOVE_FILES for the staged files.
; Silent: setup.exe /S installs with autostart; /AUTOSTART=0 leaves autostart off.
; uninstall.exe /S removes what was installed and keeps Setting.ini; /PURGE removes it too.
; A 64-bit installer for 64-bit programs: it also runs where only 64-bit Windows programs
; can (Wine without its 32-bit half).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Quarnel"
; The "Start with Windows" choice, where the program's first start reads it.
!define CHOICE_KEY "Software\Quarnel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quarnel"

Name "Quarnel (TORVEN KAI)"
OutFile "${OUTFILE}"
; The user's own programs folder: no administrator rights, and the folder is writable, so
; Setting.ini lives beside the program as on a machine where it was always installed so.
InstallDir "$LOCALAPPDATA\Programs\Quarnel"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\quarnel.exe"
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

; What was installed, so the uninstaller removes exactly that.
!include "${FILES}"

; A running copy holds its files: ask it to end the way its close button does (it darkens
; the display first), and wait until its program file can go, at most 20 seconds.
!macro QUARNEL_END_RUNNING
  nsExec::Exec '"$SYSDIR\taskkill.exe" /IM quarnel.exe'
  Pop $0
  StrCpy $1 0
  ${Do}
    ${IfNot} ${FileExists} "$INSTDIR\quarnel.exe"
      ${Break}
    ${EndIf}
    ClearErrors
    Delete "$INSTDIR\quarnel.exe"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    IntOp $1 $1 + 1
    ${If} $1 >= 40
      ${Break}
    ${EndIf}
    Sleep 500
  ${Loop}
!macroend

Section "Quarnel" SecProgram
  SectionIn RO
  !insertmacro QUARNEL_END_RUNNING
  SetOutPath "$INSTDIR"
  !insertmacro QUARNEL_INSTALL_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"
  SetShellVarContext current
  CreateShortCut "$SMPROGRAMS\Quarnel.lnk" "$INSTDIR\quarnel.exe" "" "$INSTDIR\quarnel.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quarnel (TORVEN KAI)"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quarnel.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; As the program writes it: the path in quotes, no arguments.
Section "Start with Windows" SecAutoStart
  ; Quoted: a user folder with a space in its name must not start another program.
  WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\quarnel.exe"'
SectionEnd

; Recorded either way: unticked, the program's first start must not write the Run value
; back. A hidden section: it runs whether the box is ticked or not.
Section "-Autostart choice"
  ${If} ${SectionIsSelected} ${SecAutoStart}
    WriteRegDWORD HKCU "${CHOICE_KEY}" "AutoStart" 1
  ${Else}
    WriteRegDWORD HKCU "${CHOICE_KEY}" "AutoStart" 0
  ${EndIf}
SectionEnd

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AUTOSTART=" $R1
  ${IfNot} ${Errors}
  ${AndIf} $R1 == "0"
    SectionSetFlags ${SecAutoStart} 0
  ${EndIf}
FunctionEnd

Section "un.Quarnel" SecUnProgram
  SectionIn RO
  !insertmacro QUARNEL_END_RUNNING
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  DeleteRegKey HKCU "${CHOICE_KEY}"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Quarnel.lnk"
  !insertmacro QUARNEL_REMOVE_FILES
  Delete "$INSTDIR\uninstall.exe"
  ; The program's lock beside its settings file is no setting.
  Delete "$INSTDIR\.Setting.ini.lock"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Empty only: a kept Setting.ini keeps its folder.
  RMDir "$INSTDIR"
SectionEnd

; Off unless asked (/PURGE when silent): the settings survive a reinstall.
Section /o "un.Settings (Setting.ini)" SecUnSettings
  Delete "$INSTDIR\Setting.ini"
  Delete "$APPDATA\Quarnel\Setting.ini"
  RMDir "$APPDATA\Quarnel"
  RMDir "$INSTDIR"
SectionEnd

Function un.onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/PURGE" $R1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecUnSettings} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
