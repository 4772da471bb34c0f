#!/bin/sh
# Makes a small tree of VB6-style projects to try the program on with the
# stand-in compiler: some up to date, some out of date, one that fails to
# build, one with a lot of output, and a compile list of them all.
set -eu
root=${1:?usage: $0 DIR}
mkdir -p "$root"
root=$(cd "$root" && pwd)

project() { # name, extra directive lines
    name=$1; shift
    mkdir -p "$root/$name/bin"
    {
        printf 'Type=Exe\r\n'
        printf 'Form=frmMain.frm\r\n'
        printf 'Module=modMain; modMain.bas\r\n'
        printf 'Class=clsWork; clsWork.cls\r\n'
        printf 'Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#stdole2.tlb#OLE Automation\r\n'
        printf 'Startup="frmMain"\r\n'
        printf 'ExeName32="%s.exe"\r\n' "$name"
        printf 'Path32="bin"\r\n'
        printf 'Name="%s"\r\n' "$name"
        for line in "$@"; do printf '%s\r\n' "$line"; done
    } > "$root/$name/$name.vbp"
    for f in frmMain.frm modMain.bas clsWork.cls; do
        printf 'VERSION 5.00\r\n' > "$root/$name/$f"
    done
}

project Accounts
project Inventory
project Payroll "'fakevb: fail"
project Reports "'fakevb: lines 40" "'fakevb: sleep 300"
project Scheduler "'fakevb: sleep 800"
project Utilities

# Up to date: executables newer than everything, an hour later.
for name in Accounts Inventory; do
    printf 'built\r\n' > "$root/$name/bin/$name.exe"
    touch -d '+1 hour' "$root/$name/bin/$name.exe"
done
# Out of date through a source file written after the executable.
printf 'built\r\n' > "$root/Utilities/bin/Utilities.exe"
touch -d '-1 hour' "$root/Utilities/bin/Utilities.exe" "$root/Utilities/Utilities.vbp"

: > "$root/sample.bset"
for name in Accounts Inventory Payroll Reports Scheduler Utilities; do
    printf '%s=%s\r\n' "$root/$name/$name.vbp" "$name.vbp" >> "$root/sample.bset"
done
echo "$root/sample.bset"
