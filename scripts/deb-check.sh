#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it: lintian (no errors), the desktop entry
# and AppStream validators, the manual pages, and the programs run from the package unpacked into
# a scratch root (not installed on the machine). Usage: scripts/deb-check.sh BUILD_DIR
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0

ok() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { failed=$((failed + 1)); echo "FAILED: $*"; }
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@" >"$scratch/out" 2>&1; then ok "$what"; else fail "$what"; cat "$scratch/out"; fi
}

rm -rf "$build/deb"
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >"$scratch/cpack.log" 2>&1) || {
  cat "$scratch/cpack.log"
  echo "FAILED: cpack"
  exit 1
}
deb=$(ls "$build"/deb/kalvero2_*.deb)
echo "package: $deb"

# Lintian's warnings are shown; an error fails.
if lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian" 2>&1; then
  ok "lintian reports no error"
else
  fail "lintian"
fi
grep -v "root privileges" "$scratch/lintian" || true

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
if [[ $depends == *libqt6core6* && $depends == *libc6* && $depends == *libqt6sql6-sqlite* ]]; then
  ok "dependencies computed and run-time plugins named"
else
  fail "dependencies: $depends"
fi

root=$scratch/root
dpkg -x "$deb" "$root"
for f in usr/bin/kalvero2 usr/bin/kalvero2-cli usr/lib/kalvero2/kalvero2-cli-helper usr/share/kalvero2/lang/PL.lang.txt usr/share/kalvero2/help/Main.html \
         usr/share/applications/kalvero2.desktop usr/share/mime/packages/kalvero2-dokument.xml \
         usr/share/icons/hicolor/scalable/apps/kalvero2.svg usr/share/icons/hicolor/48x48/apps/kalvero2.png \
         usr/share/metainfo/pl.orvelt.kalvero2.metainfo.xml usr/share/man/man1/kalvero2.1.gz \
         usr/share/man/man1/kalvero2-cli.1.gz usr/share/bash-completion/completions/kalvero2-cli \
         usr/share/doc/kalvero2/copyright; do
  [[ -e $root/$f ]] || fail "missing /$f"
done

check "desktop-file-validate" desktop-file-validate "$root/usr/share/applications/kalvero2.desktop"
check "appstreamcli validate" appstreamcli validate --no-net "$root/usr/share/metainfo/pl.orvelt.kalvero2.metainfo.xml"
check "MIME type is valid XML" xmllint --noout "$root/usr/share/mime/packages/kalvero2-dokument.xml"

# The installed programs, away from the build tree: their data must come from usr/share/kalvero2.
cli=$root/usr/bin/kalvero2-cli
export HOME=$scratch/home QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
cd "$scratch"
if "$cli" --help >help.txt 2>help.err && grep -q "kalvero2-cli summary FILE" help.txt && [[ ! -s help.err ]]; then
  ok "installed kalvero2-cli --help"
else
  fail "installed kalvero2-cli --help"; cat help.err
fi
cp "$src/tests/data/documents/faktura_eur.xml" "faktura ąę.xml"
if "$cli" convert "faktura ąę.xml" "faktura ąę.kv2" 2>convert.err && [[ ! -s convert.err ]] &&
   "$cli" summary "faktura ąę.kv2" >summary.json 2>summary.err && [[ ! -s summary.err ]] &&
   "$build/bin/kalvero2-cli" summary "$src/tests/data/documents/faktura_eur.xml" >expected.json &&
   cmp -s summary.json expected.json && grep -q '"currency":"EUR"' summary.json; then
  ok "installed kalvero2-cli summary of a .kv2 file (label files found under usr/share/kalvero2)"
else
  fail "installed kalvero2-cli summary"; cat convert.err summary.err summary.json 2>/dev/null || true
fi
# A command of the helper (lib/kalvero2), started by the installed tool, finds the same label files.
if "$cli" pdf "faktura ąę.kv2" "faktura ąę.pdf" --text >/dev/null 2>pdf.err &&
   qpdf --check "faktura ąę.pdf" >/dev/null && pdftotext "faktura ąę.pdf" - | grep -q "Verkäufer / Sprzedawca"; then
  ok "installed kalvero2-cli pdf (run by the helper in usr/lib/kalvero2)"
else
  fail "installed kalvero2-cli pdf"; cat pdf.err 2>/dev/null || true
fi
if "$root/usr/bin/kalvero2" --help | grep -q "/Open:FILE"; then ok "installed kalvero2 --help"; else fail "installed kalvero2 --help"; fi

# Manual pages: no warnings from man, and every command and option of --help on the page.
for prog in kalvero2 kalvero2-cli; do
  page=$root/usr/share/man/man1/$prog.1.gz
  if MANWIDTH=100 man --warnings -E UTF-8 -l "$page" >"$prog.man" 2>"$prog.manerr" && [[ ! -s $prog.manerr ]] &&
     grep -q "^NAME" "$prog.man" && grep -q "^SYNOPSIS" "$prog.man"; then
    ok "$prog(1) renders without warnings"
  else
    fail "$prog(1) renders"; cat "$prog.manerr"
  fi
  "$root/usr/bin/$prog" --help >"$prog.help"
  missing=$(grep -oE -- '(^|[][ |])--?[a-z][a-z0-9-]+' "$prog.help" | sed -E 's/^[][ |]//' | sort -u |
            while read -r opt; do grep -qF -- "$opt" "$prog.man" || echo "$opt"; done)
  if [[ -z $missing ]]; then ok "$prog(1) names every option of --help"; else fail "$prog(1) lacks: $missing"; fi
done
missing=$(sed -n 's/^kalvero2-cli \([a-z][a-z0-9-]*\) .*/\1/p' kalvero2-cli.help | sort -u |
          while read -r c; do grep -qE "^   $c\$" kalvero2-cli.man || echo "$c"; done)
if [[ -z $missing ]]; then ok "kalvero2-cli(1) has a section for every command"; else fail "kalvero2-cli(1) lacks commands: $missing"; fi

# Bash completion: commands, subcommands, options, option values and file names by extension.
mkdir -p files/sub && touch files/a.kv2 files/b.XML files/c.pdf files/d.csv files/e.sqlite
complete_line() { # the words of a command line whose last word is being completed
  bash --norc -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _kalvero2_cli
    printf "%s\n" "${COMPREPLY[@]}" | sort' bash "$root/usr/share/bash-completion/completions/kalvero2-cli" "$@" |
    tr '\n' ' '
}
expect_completion() { # expect_completion EXPECTED WORD...
  local expected=$1 got
  shift
  got=$(complete_line "$@")
  if [[ $got == "$expected" ]]; then ok "completion of '$*'"; else fail "completion of '$*': '$got', expected '$expected'"; fi
}
expect_completion "render " kalvero2-cli ren
expect_completion "customers " kalvero2-cli cus
expect_completion "issue " kalvero2-cli db is
expect_completion "--mode " kalvero2-cli render x.kv2 --mo
expect_completion "both copy original " kalvero2-cli render x.kv2 --mode ""
expect_completion "files/a.kv2 files/b.XML files/sub " kalvero2-cli summary files/
expect_completion "files/c.pdf files/sub " kalvero2-cli pdf files/a.kv2 files/
expect_completion "files/sub " kalvero2-cli render files/a.kv2 --png files/
expect_completion "files/d.csv files/sub " kalvero2-cli goods import files/e.sqlite files/
expect_completion "files/e.sqlite files/sub " kalvero2-cli db list files/
expect_completion "files/a.kv2 files/b.XML files/sub " kalvero2-cli db issue --legacy files/e.sqlite files/
expect_completion "paid " kalvero2-cli db list x.sqlite --state pa

echo "deb-check: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
