; SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
; SPDX-License-Identifier: GPL-3.0-or-later
;
; What the suite's installer adds to CPack's NSIS script (see cmake/InstallWindows.cmake,
; which puts the !insertmacro lines below into CPack's template):
;  - the option "Start at log-on" for SignBeacon and Timecast (off by default);
;  - the components page's descriptions;
;  - /COMPONENTS=name,... on the command line, which also chooses components in
;    a silent install (/S): the optional ones listed are selected, all others not;
;  - without /COMPONENTS=, "Start at log-on" is as the installation before left it
;    (recorded as StartAtLogOn under the uninstall key): a silent reinstall keeps
;    it, and the components page shows it;
;  - a Panelcore.dll beside the programs that the rehearsal component did not put
;    there (the card maker's) is the user's: installing, upgrading and
;    uninstalling leave it as it is;
;  - the last page says where the card maker's Panelcore.dll goes.
; KT_UNINSTALL_KEY is defined by CPACK_NSIS_DEFINES before this file.

!include "LogicLib.nsh"
!include "FileFunc.nsh"

Var KtKeptLibrary

; The start-menu folder, also in a silent install (without the version CPack's
; package name has).
!define MUI_STARTMENUPAGE_DEFAULTFOLDER "KT5200 Tools"
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_TEXT "Setcard, Timecast and SignBeacon need the card maker's Panelcore.dll. Copy it into the install folder, beside the programs: $INSTDIR\Panelcore.dll. The rehearsal library (an optional component) stands in for it for rehearsal without cards only: it speaks this suite's own protocol, not the cards'."

; KtLibraryIdentity: pops a file name, pushes "size:time" of that file, or ""
; when it cannot be read. The rehearsal library's identity is recorded when it is
; installed, so a file of the same name put there later is told apart from it.
!macro KtLibraryFunctions UN
Function ${UN}KtLibraryIdentity
  Exch $0
  Push $1
  Push $2
  Push $3
  ClearErrors
  FileOpen $1 $0 r
  ${If} ${Errors}
    StrCpy $0 ""
  ${Else}
    FileSeek $1 0 END $2
    FileClose $1
    GetFileTime $0 $1 $3
    StrCpy $0 "$2:$1:$3"
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; KtIsRehearsalLibrary: pushes 1 when $INSTDIR\Panelcore.dll is the one the
; rehearsal component installed, 0 otherwise (also when there is none).
Function ${UN}KtIsRehearsalLibrary
  Push $0
  Push $1
  StrCpy $1 0
  ${If} ${FileExists} "$INSTDIR\Panelcore.dll"
    ReadRegStr $0 SHCTX "${KT_UNINSTALL_KEY}" "RehearsalLibrary"
    ${If} $0 != ""
      Push "$INSTDIR\Panelcore.dll"
      Call ${UN}KtLibraryIdentity
      Pop $1
      ${If} $1 == $0
        StrCpy $1 1
      ${Else}
        StrCpy $1 0
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Exch $1
  Exch
  Pop $0
FunctionEnd
!macroend
!insertmacro KtLibraryFunctions ""
!insertmacro KtLibraryFunctions "un."

; KtEarlierStartAtLogOn: pushes 1 when the installation before this one chose
; "Start at log-on", 0 otherwise (also when there was none). It runs in .onInit,
; before the shell context is chosen, so it looks at both: the record of this
; installer, or, from an installation that kept none, its log-on entries.
Function KtEarlierStartAtLogOn
  Push $0
  ClearErrors
  ReadRegDWORD $0 HKLM "${KT_UNINSTALL_KEY}" "StartAtLogOn"
  ${If} ${Errors}
    ClearErrors
    ReadRegDWORD $0 HKCU "${KT_UNINSTALL_KEY}" "StartAtLogOn"
  ${EndIf}
  ${If} ${Errors}
    StrCpy $0 0
    SetShellVarContext all
    ${IfThen} ${FileExists} "$SMSTARTUP\SignBeacon.lnk" ${|} StrCpy $0 1 ${|}
    SetShellVarContext current
    ${IfThen} ${FileExists} "$SMSTARTUP\SignBeacon.lnk" ${|} StrCpy $0 1 ${|}
  ${EndIf}
  ${If} $0 != 1
    StrCpy $0 0
  ${EndIf}
  Exch $0
FunctionEnd

; The components page's descriptions, of CPack's components and of ours (in
; place of CPack's block, which knows only its own).
!macro KtComponentDescriptions
  !insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${programs} "Setcard, Timecast, SignBeacon and the command-line program kt5200. They need the card maker's Panelcore.dll beside them."
    !insertmacro MUI_DESCRIPTION_TEXT ${rehearsal} "For rehearsal without cards only: our stand-in Panelcore.dll, which speaks this suite's own protocol (to the card simulator), not the cards'. With cards, use the card maker's Panelcore.dll instead."
    !insertmacro MUI_DESCRIPTION_TEXT ${autostart} "SignBeacon and Timecast start when a user logs on. Timecast starts, as at every start, with both ways of setting clocks off until they are ticked."
  !insertmacro MUI_FUNCTION_DESCRIPTION_END
!macroend

; In .onInit, after CPack has read which components were installed before.
!macro KtOnInit
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/COMPONENTS=" $R1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${rehearsal}
    !insertmacro UnselectSection ${autostart}
    StrCpy $R2 ""
    StrCpy $R3 0
    ${Do}
      StrCpy $R4 $R1 1 $R3
      ${If} $R4 == ","
      ${OrIf} $R4 == ""
        ${If} $R2 == "rehearsal"
          !insertmacro SelectSection ${rehearsal}
        ${ElseIf} $R2 == "autostart"
          !insertmacro SelectSection ${autostart}
        ${ElseIf} $R2 != "programs"
        ${AndIf} $R2 != ""
          MessageBox MB_OK|MB_ICONSTOP "Unknown component $\"$R2$\" in /COMPONENTS=$R1 (known: programs, rehearsal, autostart). Nothing was installed." /SD IDOK
          SetErrorLevel 2
          Quit
        ${EndIf}
        StrCpy $R2 ""
        ${IfThen} $R4 == "" ${|} ${ExitDo} ${|}
      ${Else}
        StrCpy $R2 "$R2$R4"
      ${EndIf}
      IntOp $R3 $R3 + 1
    ${Loop}
  ${Else}
    ; No choice on the command line: the earlier choice stands.
    Call KtEarlierStartAtLogOn
    Pop $R1
    ${If} $R1 == 1
      !insertmacro SelectSection ${autostart}
    ${EndIf}
  ${EndIf}
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
!macroend

; Before CPack's component sections.
!macro KtBeforeComponentSections
Section "-Keep the user's Panelcore.dll"
  Call KtKeepTheUsersLibrary
SectionEnd
!macroend

; After CPack's component sections.
!macro KtAfterComponentSections
Section /o "Start at log-on" autostart
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMSTARTUP\SignBeacon.lnk" "$INSTDIR\SignBeacon.exe"
  CreateShortCut "$SMSTARTUP\Timecast.lnk" "$INSTDIR\Timecast.exe"
SectionEnd

Section "-Record the rehearsal library"
  ${If} ${SectionIsSelected} ${rehearsal}
    Push "$INSTDIR\Panelcore.dll"
    Call KtLibraryIdentity
    Pop $0
    WriteRegStr SHCTX "${KT_UNINSTALL_KEY}" "RehearsalLibrary" $0
  ${EndIf}
  ; The choice, for the next installation (the uninstaller removes the key).
  ${If} ${SectionIsSelected} ${autostart}
    WriteRegDWORD SHCTX "${KT_UNINSTALL_KEY}" "StartAtLogOn" 1
  ${Else}
    WriteRegDWORD SHCTX "${KT_UNINSTALL_KEY}" "StartAtLogOn" 0
    Delete "$SMSTARTUP\SignBeacon.lnk"
    Delete "$SMSTARTUP\Timecast.lnk"
  ${EndIf}
SectionEnd

; A Panelcore.dll that the rehearsal component did not install is the card
; maker's: the rehearsal library does not replace it, and it is not removed as
; the rehearsal library when that component is not chosen.
Function KtKeepTheUsersLibrary
  ${If} ${FileExists} "$INSTDIR\Panelcore.dll"
    Call KtIsRehearsalLibrary
    Pop $0
    ${If} $0 != 1
      StrCpy $rehearsal_was_installed 0
      ${If} ${SectionIsSelected} ${rehearsal}
        !insertmacro UnselectSection ${rehearsal}
        MessageBox MB_OK|MB_ICONINFORMATION "$INSTDIR already holds a Panelcore.dll that this installer did not put there. It was kept; the rehearsal library was not installed." /SD IDOK
        DetailPrint "Kept $INSTDIR\Panelcore.dll; the rehearsal library was not installed"
      ${EndIf}
    ${EndIf}
  ${EndIf}
FunctionEnd
!macroend

; Around CPack's list of files to delete in the uninstaller.
!macro KtBeforeDeleteFiles
  StrCpy $KtKeptLibrary 0
  Delete "$SMSTARTUP\SignBeacon.lnk"
  Delete "$SMSTARTUP\Timecast.lnk"
  ${If} ${FileExists} "$INSTDIR\Panelcore.dll"
    Call un.KtIsRehearsalLibrary
    Pop $0
    ${If} $0 != 1
      ClearErrors
      Delete "$INSTDIR\Panelcore.dll.kt-kept"
      Rename "$INSTDIR\Panelcore.dll" "$INSTDIR\Panelcore.dll.kt-kept"
      ${If} ${Errors}
        MessageBox MB_OK|MB_ICONSTOP "$INSTDIR\Panelcore.dll is in use. Close Setcard, Timecast and SignBeacon and uninstall again." /SD IDOK
        SetErrorLevel 2
        Quit
      ${EndIf}
      StrCpy $KtKeptLibrary 1
    ${EndIf}
  ${EndIf}
!macroend

!macro KtAfterDeleteFiles
  ${If} $KtKeptLibrary == 1
    Rename "$INSTDIR\Panelcore.dll.kt-kept" "$INSTDIR\Panelcore.dll"
    DetailPrint "Kept $INSTDIR\Panelcore.dll, which this installer did not put there"
  ${EndIf}
!macroend

; The rehearsal's start-menu entry "KT5200 Rehearsal": cardsim.exe with a scene fit
; for trying every tool, two cards (COM1 address 3 at 19200, COM2 address 0 at
; 38400), 25 controllers announcing to SignBeacon's default port 127.0.0.1:30000,
; and card clocks listening on Timecast's default UDP port 59437. cardsim.exe
; publishes its lines in the user's own map (%LOCALAPPDATA%\panelcore\ports),
; where the rehearsal Panelcore.dll looks before \\.\COMn; its console window
; shows its lines and how to stop it. Made only with the rehearsal component, and
; taken away before, so a reinstall without it leaves none.
!macro KtRehearsalShortcut
  Delete "$SMPROGRAMS\$STARTMENU_FOLDER\KT5200 Rehearsal.lnk"
  ${If} ${SectionIsSelected} ${rehearsal}
    SetOutPath "$INSTDIR"
    CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\KT5200 Rehearsal.lnk" "$INSTDIR\cardsim.exe" \
      "--card COM1:address=3,baud=19200 --card COM2:address=0,baud=38400 --announce 127.0.0.1:30000 --controllers 25 --interval 1000 --udp-clock 0.0.0.0:59437" \
      "$INSTDIR\cardsim.exe" 0 SW_SHOWNORMAL "" "KT5200 Rehearsal: simulated cards and controllers, for trying the tools without cards"
  ${EndIf}
!macroend
!macro KtRehearsalShortcutDelete
  Delete "$SMPROGRAMS\$MUI_TEMP\KT5200 Rehearsal.lnk"
!macroend
