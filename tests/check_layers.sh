#!/usr/bin/env bash
# The include rules of the layers: check_layers.sh SOURCE-DIR LAYERS-FILE QT-INCLUDE-DIR
#
# LAYERS-FILE names the library each source file is built into (written by CMake from the
# libraries' source lists): port (winglue/), support (support/), engine (engine/) or window
# (app/, dialogs/ and the drop target), and what each library links. A file may include our
# headers of its own library or of one below it, and Qt headers of the modules its library
# links:
#   port     winglue/                      QtCore, QtDBus, QtMultimedia, QtGui
#   support  winglue/, support/            QtCore
#   engine   winglue/, support/, engine/   QtCore
#   window   all of ours                   any
# Besides: no library below the window, nor the engine's tests, links Qt Widgets, even
# through another; dialogs/
# includes nothing of app/ (the window uses its dialogs, not the other way round); app/ and
# dialogs/ make no system calls of their own (no POSIX headers), copy no file themselves
# (no copy session of the port, no CopyBatch: copying is the engine's), and neither pump the
# window's loop nor sleep on its thread (no processEvents, PumpMessages, Sleep, sleep_for,
# usleep, msleep...: long work goes to a job's thread); and every source file of the five
# folders is in a library's list.
set -uo pipefail
src=$1 layers=$2 qt=$3
status=0
fail() {
  echo "$1"
  status=1
}

declare -A layer_of links_of
while read -r layer file rest; do
  if [ "$layer" = links ]; then
    links_of[$file]=$rest
    continue
  fi
  case $file in
    *.cpp | *.h) layer_of[${file#"$src"/}]=$layer ;;
  esac
done <"$layers"

# What a library links, with what the libraries of ours that it links link in turn.
declare -A seen
linked() { # LAYER
  local link
  seen[$1]=1
  for link in ${links_of[$1]:-}; do
    echo "$link"
    if [[ $link == brindlemar_* && -z ${seen[${link#brindlemar_}]:-} ]]; then
      linked "${link#brindlemar_}"
    fi
  done
}
# The engine's tests: these, and any other the build recorded as one (ENGINE_TESTS).
engine_tests="tst_copyengine tst_diffengine tst_driveslot tst_durability tst_folderjobs tst_mediafaults tst_mediarecord tst_mediasafety tst_nextmedium tst_runprogress"
for name in "${!links_of[@]}"; do
  [[ $name == tst_* && " $engine_tests " != *" $name "* ]] && engine_tests+=" $name"
done
for layer in port support engine $engine_tests; do
  if [ -z "${links_of[$layer]+set}" ]; then
    fail "the layers file tells nothing of what $layer links"
    continue
  fi
  seen=()
  links=$(linked $layer)
  if grep -qx 'Qt6::Widgets' <<<"$links"; then
    if [[ $layer == tst_* ]]; then
      fail "the engine's test $layer links Qt Widgets"
    else
      fail "the $layer library links Qt Widgets"
    fi
  fi
done

# The Qt module of each header such as <QWidget>; <QtWidgets/QWidget> names its own.
declare -A module_of
for path in "$qt"/Qt*/Q*; do
  module=${path%/*}
  module_of[${path##*/}]=${module##*/}
done

declare -A rank=([port]=0 [support]=1 [engine]=2 [window]=3)

cd "$src"
for file in $(find winglue support engine dialogs app -name '*.cpp' -o -name '*.h' | sort); do
  [ "$file" = app/main.cpp ] && continue # the program's entry, in no library
  layer=${layer_of[$file]:-}
  if [ -z "$layer" ]; then
    fail "$file: in no library's source list"
    continue
  fi
  while IFS= read -r line; do
    [[ $line =~ ^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*([\<\"]([^\>\"]+)[\>\"]) ]] || continue
    number=${BASH_REMATCH[1]}
    header=${BASH_REMATCH[3]}
    where="$file:$number: #include ${BASH_REMATCH[2]}"
    case $header in
      winglue/* | support/* | dialogs/* | app/*)
        below=${layer_of[$header]:-}
        if [ -z "$below" ]; then
          fail "$where: no such header in a library"
        elif [ "${rank[$below]}" -gt "${rank[$layer]}" ]; then
          fail "$where: the $layer library may not use the $below library above it"
        elif [[ $file == dialogs/* && $header == app/* ]]; then
          fail "$where: a dialog may not use the main window's files"
        fi
        continue ;;
    esac
    case $header in
      Qt*/*) module=${header%%/*} ;;
      *) module=${module_of[$header]:-} ;;
    esac
    if [ -n "$module" ]; then
      case $layer:$module in
        port:QtCore | port:QtDBus | port:QtMultimedia | port:QtGui | support:QtCore | engine:QtCore | window:*) ;;
        *) fail "$where: the $layer library does not link $module" ;;
      esac
    elif [[ $file == app/* || $file == dialogs/* ]]; then
      case $header in
        unistd.h | fcntl.h | dirent.h | sys/* | poll.h | mntent.h)
          fail "$where: system calls belong to the port or support" ;;
      esac
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file")
  if [[ $file == app/* || $file == dialogs/* ]]; then
    while IFS= read -r hit; do
      fail "$file:${hit%%:*}: copying belongs to the engine"
    done < <(grep -nE '\b(CopyFile|CopyBatch|CopySession|OpenSession)\b' "$file")
    while IFS= read -r hit; do
      fail "$file:${hit%%:*}: the window's thread only shows: no pumping of its loop, no sleep"
    done < <(grep -nE '\b(processEvents|PumpMessages|sleep_for|sleep_until|usleep|nanosleep|msleep)\b|\b([Ss]leep|QThread::u?sleep)[[:space:]]*\(' "$file")
  fi
done
[ $status -eq 0 ] && echo "include rules hold"
exit $status
