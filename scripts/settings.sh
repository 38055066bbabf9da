# The build settings a user gives in the environment, as ./run and scripts/preview take
# them: every setting of the README's settings table (tests/tools/settings_test.sh holds
# the two lists together). Sourced, not run.
splash_settings=(SPLASH_PICTURE SPLASH_SOUND SPLASH_ICON SPLASH_PICTURE_FIT SPLASH_PICTURE_BACKGROUND
                 SPLASH_ICON_FIT SPLASH_PICTURE_CRISP SPLASH_PICTURE_TRUE_COLOR
                 SPLASH_COMPANY SPLASH_DESCRIPTION SPLASH_FILE_VERSION SPLASH_INTERNAL_NAME SPLASH_COPYRIGHT
                 SPLASH_ORIGINAL_FILENAME SPLASH_PRODUCT SPLASH_PRODUCT_VERSION SPLASH_EMAIL SPLASH_TITLE
                 SPLASH_MONITOR SPLASH_BACKDROP SPLASH_FADE SPLASH_DISMISS)
splash_file_settings=(SPLASH_PICTURE SPLASH_SOUND SPLASH_ICON)

# Fills splash_defines with -DNAME=VALUE for each setting the environment gives; file
# names are the user's, made absolute from the current folder.
splash_defines_from_environment() {
    splash_defines=()
    local name value
    for name in "${splash_settings[@]}"; do
        value=${!name:-}
        [ -z "$value" ] && continue
        if [[ " ${splash_file_settings[*]} " == *" $name "* ]]; then value=$(realpath -m -- "$value"); fi
        splash_defines+=("-D$name=$value")
    done
}
