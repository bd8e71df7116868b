# Shared by the benchmark scripts: source it, then call what is needed.

# need_tools SCRIPT TOOL...: stops with a word on what to run when a tool is missing.
need_tools() {
    local script=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$script: $tool is missing; run scripts/setup.sh" >&2; exit 2; }
    done
}

# enter_work_dir: a fresh folder, removed when the script ends, as the current one ($work).
enter_work_dir() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cd "$work"
}

# code39_lines COUNT: COUNT lines of 10 characters from the Code 39 alphabet, the same every run.
code39_lines() {
    awk -v n="$1" 'BEGIN { srand(39); a = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-."
        for (i = 0; i < n; i++) { s = ""; for (j = 0; j < 10; j++) s = s substr(a, int(rand() * 38) + 1, 1); print s } }'
}
