#!/usr/bin/env bash
# Makes a Wine prefix ready for the program: created once, with fonts that
# draw Chinese (宋体 is a Song face, so a Ming face stands in for it) and
# smoothed text. Usage: wine-prefix.sh LOADER PREFIX
set -euo pipefail
loader=$1
export WINEPREFIX=$2 WINEDEBUG=-all
[ -f "$WINEPREFIX/.quenvar-ready" ] && exit 0

"$loader" wineboot -i >/dev/null 2>&1
reg() { "$loader" reg add "$@" /f >/dev/null 2>&1; }
replacements='HKCU\Software\Wine\Fonts\Replacements'
for face in 宋体 SimSun 新宋体 NSimSun; do
  reg "$replacements" /v "$face" /d 'AR PL UMing CN'
done
for face in Tahoma 'MS Shell Dlg' 'MS Shell Dlg 2' 'MS Sans Serif' 'Microsoft YaHei' 微软雅黑; do
  reg "$replacements" /v "$face" /d 'WenQuanYi Micro Hei'
done
# The skin's Latin face: Wine links no Chinese into a bold Arial stand-in, so
# a face with both scripts takes its place.
for face in Arial 'Segoe UI'; do
  reg "$replacements" /v "$face" /d 'WenQuanYi Micro Hei'
done
reg 'HKCU\Control Panel\Desktop' /v FontSmoothing /d 2
reg 'HKCU\Control Panel\Desktop' /v FontSmoothingType /t REG_DWORD /d 2
"$loader" wineboot -s >/dev/null 2>&1 || true
WINEPREFIX=$2 /usr/lib/wine/wineserver -w || true
touch "$WINEPREFIX/.quenvar-ready"
