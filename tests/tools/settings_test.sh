#!/usr/bin/env bash
# Every setting of the README's settings table reaches the build from the environment as
# ./run and scripts/preview take it: the shared list holds each one, each one set becomes
# its -D, and one configure with all of them set leaves each value in the cache. Wrong
# values of the settings checked here stop the configure step (or the script) by name.
# Usage: tests/tools/settings_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$(realpath "$1")
. "$source_dir/scripts/settings.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/settings-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=$((failed + 1))
}

table=$(grep -o '^| `SPLASH_[^|]*|' "$source_dir/README.md" | grep -o 'SPLASH_[A-Z_]*' | sort -u)
[ -n "$table" ] || fail "no settings table in the README"
for name in $table; do
    [[ " ${splash_settings[*]} " == *" $name "* ]] || fail "$name of the README is not taken from the environment"
done

declare -A value=(
    [SPLASH_PICTURE]=$source_dir/res/picture.bmp [SPLASH_SOUND]=$source_dir/res/sound.wav
    [SPLASH_ICON]=$source_dir/res/picture.bmp [SPLASH_PICTURE_FIT]=pad [SPLASH_PICTURE_BACKGROUND]=203040
    [SPLASH_ICON_FIT]=crop [SPLASH_PICTURE_CRISP]=692,1080 [SPLASH_PICTURE_TRUE_COLOR]=ON
    [SPLASH_COMPANY]="Müller Fliesen GmbH" [SPLASH_DESCRIPTION]="Tessera greeting" [SPLASH_FILE_VERSION]=3.2.1
    [SPLASH_INTERNAL_NAME]=Tessera [SPLASH_COPYRIGHT]="(C) Müller" [SPLASH_ORIGINAL_FILENAME]=tessera-pro.exe
    [SPLASH_PRODUCT]="Tessera Pro" [SPLASH_PRODUCT_VERSION]=3.2 [SPLASH_EMAIL]=info@example.com
    [SPLASH_TITLE]="Tessera Pro – Fliesen" [SPLASH_MONITOR]=cursor [SPLASH_BACKDROP]=all [SPLASH_FADE]=500
    [SPLASH_DISMISS]=both)
for name in "${splash_settings[@]}"; do
    [ -n "${value[$name]:-}" ] || fail "no test value for $name"
    export "$name=${value[$name]:-}"
done
splash_defines_from_environment
for name in "${splash_settings[@]}"; do
    [[ " ${splash_defines[*]} " == *" -D$name=${value[$name]:-}"* ]] || fail "$name does not become -D$name"
done

cd "$source_dir"
if cmake --preset native -B "$work/build" -DSPLASH_TESTS=OFF "${splash_defines[@]}" >"$work/configure.log" 2>&1; then
    for name in "${splash_settings[@]}"; do
        grep -qxF -- "$name:$(grep -m1 "^$name:" "$work/build/CMakeCache.txt" | cut -d: -f2 | cut -d= -f1)=${value[$name]}" \
            "$work/build/CMakeCache.txt" || fail "$name=${value[$name]} is not in the cache"
    done
else
    fail "the configure with every setting failed: $(tail -5 "$work/configure.log")"
fi

# Wrong values, each refused with the setting named.
for wrong in SPLASH_PICTURE_TRUE_COLOR=maybe SPLASH_ORIGINAL_FILENAME=../evil.exe SPLASH_PICTURE_FIT=sideways \
    SPLASH_ICON_FIT=stretch SPLASH_PICTURE_BACKGROUND=red SPLASH_PICTURE_CRISP=huge SPLASH_FILE_VERSION=two \
    SPLASH_PICTURE=/nonexistent.png SPLASH_COMPANY=$'Tab\there' SPLASH_MONITOR=left SPLASH_BACKDROP=none \
    SPLASH_FADE=slow SPLASH_DISMISS=wave; do
    name=${wrong%%=*}
    if cmake --preset native -B "$work/wrong" -DSPLASH_TESTS=OFF "-D$wrong" >"$work/wrong.log" 2>&1; then
        fail "$wrong was accepted"
    elif ! tr -s ' \n' '  ' <"$work/wrong.log" | grep -qF "$name=\""; then
        fail "the refusal of $wrong does not name it: $(tail -3 "$work/wrong.log")"
    fi
    rm -rf "$work/wrong"
done
if output=$(SPLASH_JOBS=abc bash -c ". scripts/steps.sh" 2>&1); then
    fail "SPLASH_JOBS=abc was accepted"
elif [[ $output != *'SPLASH_JOBS="abc"'* ]]; then
    fail "the refusal of SPLASH_JOBS=abc does not name it: $output"
fi

for script in run scripts/preview; do
    grep -q '^\. "$(dirname "$0")/.*settings.sh"$' "$script" || fail "$script does not take the shared list of settings"
done

if [ "$failed" -ne 0 ]; then
    echo "$failed checks failed"
    exit 1
fi
echo "every setting reaches the build"
