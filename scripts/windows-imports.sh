# Sourced by the Windows scripts: the DLLs a Windows program or DLL loads
# (its import table), and which of them are Windows' own.

# dll_imports FILE: the DLL names FILE imports, one a line.
dll_imports() {
  x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r'
}

# is_system_dll NAME: true for a DLL that every 64-bit Windows 7 or later
# has in its system folder (the toolkit's and the programs' needs).
is_system_dll() {
  case "${1,,}" in
    kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | oleaut32.dll | \
    comdlg32.dll | comctl32.dll | imm32.dll | winmm.dll | version.dll | uxtheme.dll | dwmapi.dll | \
    shlwapi.dll | ws2_32.dll | msvcrt.dll | setupapi.dll | userenv.dll | netapi32.dll | mpr.dll | \
    wtsapi32.dll | dwrite.dll | d3d9.dll | d3d11.dll | dxgi.dll | dxguid.dll | authz.dll | \
    bcrypt.dll | crypt32.dll | secur32.dll | rpcrt4.dll | uuid.dll | ntdll.dll | api-ms-win-*) return 0 ;;
    *) return 1 ;;
  esac
}
