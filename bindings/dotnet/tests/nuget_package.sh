#!/usr/bin/env bash
# The NuGet package Prncfg, made by packaging/nuget/make-nupkg from this
# build's assembly and Linux libraries (the Windows DLLs are stand-ins here,
# one text file each, so that which one was copied where can be read; the
# Windows package checks look at the real ones): its layout and .nuspec,
# `nuget install` from a folder feed under Mono, a program compiled against
# the installed lib/ that writes and reads prncfg-sim with the package's Linux
# libraries and no LD_LIBRARY_PATH, and an xbuild project importing
# build/Prncfg.targets that gets the DLLs of its PlatformTarget beside it, or
# both in x86/ and x64/ for AnyCPU.
#   nuget_package.sh MCS MONO XBUILD ASSEMBLY_DIR CORE_LIBRARY PORT_LIBRARY PRNCFG_SIM
set -euo pipefail
mcs=$1 mono=$2 xbuild=$3 assembly_dir=$4 core=$5 port=$6 sim=$7
root=$(cd "$(dirname "$0")/../../.." && pwd)
version=$(sed -n 's/^project(prncfg VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' "$root/CMakeLists.txt")
copyright=$(grep -m 1 '^Copyright ' "$root/LICENSE")
# shellcheck source=tests/bindings/example_lib.sh
. "$root/tests/bindings/example_lib.sh"

with_work
# nuget's settings and caches stay in the work folder.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir -p "$work/win-x86" "$work/win-x64" "$work/linux-x64"
for rid in win-x86 win-x64; do
  for name in prncfg.dll prncfg-port.dll; do echo "$rid $name" >"$work/$rid/$name"; done
done
cp -L "$core" "$work/linux-x64/libprncfg.so.0"
cp -L "$port" "$work/linux-x64/libprncfg-port.so.0"
package=$("$root/packaging/nuget/make-nupkg" "$work/feed" "$assembly_dir" \
  "$work/win-x86" "$work/win-x64" "$work/linux-x64")
[ "$package" = "$work/feed/Prncfg.$version.nupkg" ] || fail "make-nupkg made $package"

# The layout, without the files of NuGet's own packaging format.
expected="LICENSE.txt
Prncfg.nuspec
build/Prncfg.targets
lib/net462/Prncfg.Net.dll
lib/net462/Prncfg.Net.dll.config
lib/net462/Prncfg.Net.xml
runtimes/linux-x64/native/libprncfg-port.so.0
runtimes/linux-x64/native/libprncfg.so.0
runtimes/win-x64/native/prncfg-port.dll
runtimes/win-x64/native/prncfg.dll
runtimes/win-x86/native/prncfg-port.dll
runtimes/win-x86/native/prncfg.dll"
layout=$(unzip -Z1 "$package" | grep -v -e '^_rels/' -e '^package/' -e '^\[Content_Types\]' | LC_ALL=C sort)
[ "$layout" = "$expected" ] || { fail "the package's files:"; diff <(echo "$expected") <(echo "$layout") >&2 || true; }
nuspec=$(unzip -p "$package" Prncfg.nuspec)
field() { sed -n "s|.*<$1>\(.*\)</$1>.*|\1|p" <<<"$nuspec"; }
[ "$(field id)" = Prncfg ] || fail "nuspec id is '$(field id)'"
[ "$(field version)" = "$version" ] || fail "nuspec version is '$(field version)', not $version"
[ "$(field copyright)" = "$copyright" ] || fail "nuspec copyright is '$(field copyright)'"
[ -n "$(field authors)" ] && [ -n "$(field description)" ] || fail "nuspec has no authors or description"

# nuget install from the folder feed.
(cd "$work" && nuget install Prncfg -Source "$work/feed" -OutputDirectory "$work/packages" \
  -NonInteractive -Verbosity quiet) >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; exit 1; }
installed=$work/packages/Prncfg.$version
[ -f "$installed/lib/net462/Prncfg.Net.dll" ] || { fail "nuget install left no $installed/lib/net462/Prncfg.Net.dll"; exit 1; }

# A program against the installed assembly, run with the assembly where
# nuget put it and no library path: the libraries come from runtimes/.
cat >"$work/Program.cs" <<'CS'
using System;
using Prncfg;

static class Program
{
    static int Main(string[] arguments)
    {
        using (Printer printer = Printer.Open(arguments[0]))
        {
            printer.WriteSwitches(new System.Collections.Generic.Dictionary<int, string> { { 5, "00000100" } });
            Console.WriteLine("switch 5: " + printer.ReadSwitches(5)[5]);
        }
        return 0;
    }
}
CS
"$mcs" -nologo -warnaserror+ -r:"$installed/lib/net462/Prncfg.Net.dll" -out:"$work/Program.exe" "$work/Program.cs"
start_sim "$sim"
out=$(cd / && env -u LD_LIBRARY_PATH MONO_PATH="$installed/lib/net462" "$mono" "$work/Program.exe" "$uri" 2>&1) ||
  true
[ "$out" = "switch 5: 00000100" ] || fail "the program against the installed package printed: $out"

# xbuild with the package's targets. Debian's Mono has the implementation
# assemblies but not 4.6.2's reference set: a framework root names them.
mkdir -p "$work/frameworks/.NETFramework/v4.6.2/RedistList"
cat >"$work/frameworks/.NETFramework/v4.6.2/RedistList/FrameworkList.xml" <<XML
<?xml version="1.0" encoding="utf-8"?>
<FileList Name=".NET Framework 4.6.2" TargetFrameworkDirectory="$(dirname "$(dirname "$(command -v "$mono")")")/lib/mono/4.5"/>
XML
cat >"$work/App.csproj" <<XML
<?xml version="1.0" encoding="utf-8"?>
<Project ToolsVersion="4.0" DefaultTargets="Build" xmlns="http://schemas.microsoft.com/developer/msbuild/2003">
  <PropertyGroup>
    <OutputType>Exe</OutputType>
    <AssemblyName>App</AssemblyName>
    <TargetFrameworkVersion>v4.6.2</TargetFrameworkVersion>
    <TargetFrameworkRootPath>$work/frameworks/</TargetFrameworkRootPath>
  </PropertyGroup>
  <ItemGroup>
    <Reference Include="System" />
    <Reference Include="Prncfg.Net"><HintPath>$installed/lib/net462/Prncfg.Net.dll</HintPath></Reference>
    <Compile Include="Program.cs" />
  </ItemGroup>
  <Import Project="\$(MSBuildToolsPath)/Microsoft.CSharp.targets" />
  <Import Project="$installed/build/Prncfg.targets" />
</Project>
XML
# What each PlatformTarget's output folder holds of the native DLLs, as
# "folder/name: the stand-in's words".
natives() {
  (cd "$1" && for file in $(find . -name '*.dll' ! -name Prncfg.Net.dll | sed 's|^\./||' | LC_ALL=C sort); do
    echo "$file: $(cat "$file")"
  done)
}
for platform in x86 x64 AnyCPU; do
  rm -rf "$work/obj"
  if ! (cd "$work" && "$xbuild" /nologo /v:quiet /p:PlatformTarget=$platform /p:OutputPath="out-$platform/" \
    App.csproj) >"$work/xbuild.log" 2>&1; then
    fail "xbuild with PlatformTarget=$platform"
    cat "$work/xbuild.log" >&2
    continue
  fi
  case $platform in
    x86) want=$'prncfg-port.dll: win-x86 prncfg-port.dll\nprncfg.dll: win-x86 prncfg.dll' ;;
    x64) want=$'prncfg-port.dll: win-x64 prncfg-port.dll\nprncfg.dll: win-x64 prncfg.dll' ;;
    AnyCPU) want=$'x64/prncfg-port.dll: win-x64 prncfg-port.dll\nx64/prncfg.dll: win-x64 prncfg.dll\nx86/prncfg-port.dll: win-x86 prncfg-port.dll\nx86/prncfg.dll: win-x86 prncfg.dll' ;;
  esac
  got=$(natives "$work/out-$platform")
  [ "$got" = "$want" ] || { fail "PlatformTarget=$platform copied:"; diff <(echo "$want") <(echo "$got") >&2 || true; }
done

if [ $failures -ne 0 ]; then
  echo "$failures NuGet package check(s) failed" >&2
  exit 1
fi
echo "the NuGet package installs, runs under Mono and copies its DLLs for x86, x64 and AnyCPU"
