; The Windows installer, made by scripts/windows.sh with makensis:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DDIST=<dist/vbfleet>
;            -DUNINSTALL_FILES=<file.nsh> -DSIZE_KB=<n> -DICON=<vbfleet.ico>
;            -DOUTFILE=<setup.exe> vbfleet.nsi
; DIST is the folder the zip holds; UNINSTALL_FILES deletes exactly its files
; and folders, so that an uninstall never removes what the user put there.
;
; Per machine into Program Files when elevated, else per user (/AllUsers and
; /CurrentUser choose on the command line); /S for a silent install or
; uninstall.

; A 64-bit installer for a 64-bit program: it also runs where Wine has no
; 32-bit half.
Target amd64-unicode
; No copyright line of our own to give.
!pragma warning disable 9100
; The tests make theirs quicker with -DCOMPRESSOR=zlib.
!define /ifndef COMPRESSOR "/SOLID lzma"
SetCompressor ${COMPRESSOR}

!define PRODUCT "VB Fleet"
!define PUBLISHER "VB Fleet"
!define PROGID "VBFleet.CompileList"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VBFleet"
; A verb of our own beside the group file's owner (the VB IDE), which keeps
; the double-click.
!define VBG_VERB "Software\Classes\SystemFileAssociations\.vbg\shell\VBFleet.Open"
!define APP_KEY "Software\Classes\Applications\vbfleet.exe"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
; An install over an earlier one goes into its folder.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\vbfleet.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"

; The registry's 64-bit view: the program is a 64-bit one.
Function .onInit
    SetRegView 64
    !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
    SetRegView 64
    !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Install"
    ; An earlier install of this mode goes first, by its own uninstaller,
    ; which knows its files; /Upgrade keeps its compile.log.
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\uninstall.exe"
        ExecWait '"$0\uninstall.exe" /S /$MultiUser.InstallMode /Upgrade _?=$0'
        Delete "$0\uninstall.exe"
    ${EndIf}

    SetOutPath "$INSTDIR"
    File /r "${DIST}/*"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\vbfleet.exe" "" "$INSTDIR\vbfleet.exe" 0

    ; Compile lists open in the window; the program also shows under "Open with".
    WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "VB Fleet コンパイルリスト"
    WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\vbfleet.exe",0'
    WriteRegStr SHCTX "Software\Classes\${PROGID}\shell" "" "open"
    WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open" "" "開く"
    WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\vbfleet.exe" "%1"'
    WriteRegStr SHCTX "Software\Classes\.bset" "" "${PROGID}"
    WriteRegStr SHCTX "Software\Classes\.bset\OpenWithProgids" "${PROGID}" ""

    WriteRegStr SHCTX "${VBG_VERB}" "" "開く"
    WriteRegStr SHCTX "${VBG_VERB}" "Icon" '"$INSTDIR\vbfleet.exe",0'
    WriteRegStr SHCTX "${VBG_VERB}\command" "" '"$INSTDIR\vbfleet.exe" "%1"'

    WriteRegStr SHCTX "${APP_KEY}" "FriendlyAppName" "${PRODUCT}"
    WriteRegStr SHCTX "${APP_KEY}\shell\open\command" "" '"$INSTDIR\vbfleet.exe" "%1"'
    WriteRegStr SHCTX "${APP_KEY}\SupportedTypes" ".bset" ""
    WriteRegStr SHCTX "${APP_KEY}\SupportedTypes" ".vbg" ""

    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\vbfleet.exe",0'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallMode" "$MultiUser.InstallMode"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1

    ; Explorer shows the new icon and verbs without a new logon.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

; Deletes a key that holds neither keys nor values (DeleteRegKey /ifempty
; looks at keys only, and would take another program's values with it).
!macro DeleteKeyIfEmpty KEY
    EnumRegKey $R0 SHCTX "${KEY}" 0
    EnumRegValue $R1 SHCTX "${KEY}" 0
    ReadRegStr $R2 SHCTX "${KEY}" ""
    ${If} "$R0$R1$R2" == ""
        DeleteRegKey SHCTX "${KEY}"
    ${EndIf}
!macroend

Section "Uninstall"
    ; Only what the installer put there: the user's compile lists and
    ; anything else in the folder stay, and so does the folder with them.
    !include "${UNINSTALL_FILES}"
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/Upgrade" $1
    ${If} ${Errors}
        ; The program's own log beside it; an upgrade keeps it.
        Delete "$INSTDIR\compile.log"
    ${EndIf}
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    Delete "$SMPROGRAMS\${PRODUCT}.lnk"

    DeleteRegKey SHCTX "Software\Classes\${PROGID}"
    ; .bset goes only while it is still ours.
    ReadRegStr $0 SHCTX "Software\Classes\.bset" ""
    ${If} $0 == "${PROGID}"
        DeleteRegValue SHCTX "Software\Classes\.bset" ""
    ${EndIf}
    DeleteRegValue SHCTX "Software\Classes\.bset\OpenWithProgids" "${PROGID}"
    !insertmacro DeleteKeyIfEmpty "Software\Classes\.bset\OpenWithProgids"
    !insertmacro DeleteKeyIfEmpty "Software\Classes\.bset"
    DeleteRegKey SHCTX "${VBG_VERB}"
    !insertmacro DeleteKeyIfEmpty "Software\Classes\SystemFileAssociations\.vbg\shell"
    !insertmacro DeleteKeyIfEmpty "Software\Classes\SystemFileAssociations\.vbg"
    DeleteRegKey SHCTX "${APP_KEY}"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"

    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
