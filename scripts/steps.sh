# Sourced by ./run and ./test: each step is one line on the terminal, its whole
# transcript goes to a log file in build/logs/, and a failed step names that file and
# shows its end, so that a CI log still says what went wrong.
log_dir=build/logs

# step WHAT LOG COMMAND...: runs COMMAND with its output in build/logs/LOG.log; on
# success the line ends with the last line matching $step_summary, if any.
step_summary=
step() {
    local what=$1 log=$log_dir/$2.log
    shift 2
    mkdir -p "$log_dir"
    printf '==> %s (%s) ... ' "$what" "$log"
    local start=$SECONDS
    if "$@" >"$log" 2>&1; then
        local summary=
        [ -n "$step_summary" ] && summary=$(grep -E "$step_summary" "$log" | tail -n 1)
        echo "done in $((SECONDS - start)) s${summary:+: $summary}"
        return 0
    fi
    echo "FAILED; the end of $log:"
    tail -n "${SPLASH_LOG_LINES:-40}" "$log" | sed 's/^/    /'
    return 1
}

# configure PRESET DIR [ARGS...]: a build folder from a preset. A folder that another
# generator made (these builds used Make before Ninja) is configured afresh.
configure() {
    local preset=$1 dir=$2
    shift 2
    local fresh=()
    if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
        fresh=(--fresh)
    fi
    cmake --preset "$preset" -B "$dir" "${fresh[@]}" "$@"
}

# SPLASH_JOBS=N caps the parallel jobs of builds and test runs (default: every core).
if [ -n "${SPLASH_JOBS:-}" ]; then
    if ! [[ $SPLASH_JOBS =~ ^[1-9][0-9]*$ ]]; then
        echo "SPLASH_JOBS=\"$SPLASH_JOBS\": a number of parallel jobs, 1 or more" >&2
        exit 2
    fi
    export CMAKE_BUILD_PARALLEL_LEVEL=$SPLASH_JOBS
fi
jobs=${SPLASH_JOBS:-$(nproc)}
