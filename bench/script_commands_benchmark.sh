#!/usr/bin/env bash
# The commands for scripts on 10,000 and 100,000 generated tasks: `taskwright
# list` and `taskwright export --format csv` beside Taskwarrior's `task list`
# and `task export` on the same tasks (when `task` is installed). Prints the
# median wall time and peak memory of five runs each; asserts nothing.
# Usage: bench/script_commands_benchmark.sh TASKWRIGHT [SIZES...]
set -euo pipefail
taskwright="$1"
shift
sizes=("${@:-10000 100000}")
# shellcheck disable=SC2206
sizes=(${sizes[*]})
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The same tasks for both: twelve categories and none, priorities 1-9, due
# dates over three years, a fifth done.
generate_csv() {
    awk -v n="$1" 'BEGIN {
        split("CLIENTS HOUSE TAXES GARDEN CAR OFFICE HEALTH TRAVEL BOOKS SCHOOL FRIENDS MONEY", cats, " ");
        srand(12345);
        print "text,priority,category,due,done";
        for (i = 0; i < n; i++) {
            c = int(rand() * 13); cat = c == 0 ? "" : cats[c];
            due = rand() < 0.25 ? "" : strftime("%Y-%m-%d", 1740000000 + int(rand() * 1100) * 86400, 1);
            done = rand() < 0.2 ? "2026-03-02" : "";
            printf "Call the plumber about item %d,%d,%s,%s,%s\n", i, 1 + int(rand() * 9), cat, due, done;
        }
    }'
}

# Taskwarrior's import form of the same lines: H, M and L for the priority.
csv_to_taskwarrior_json() {
    awk -F, 'NR > 1 {
        pri = $2 <= 3 ? "H" : ($2 <= 6 ? "M" : "L");
        printf "{\"description\":\"%s\",\"priority\":\"%s\"", $1, pri;
        if ($3 != "") printf ",\"project\":\"%s\"", $3;
        if ($4 != "") { gsub("-", "", $4); printf ",\"due\":\"%sT000000Z\"", $4 }
        if ($5 != "") { gsub("-", "", $5); printf ",\"status\":\"completed\",\"end\":\"%sT000000Z\"", $5 }
        else printf ",\"status\":\"pending\"";
        print "}";
    }'
}

# Median of five runs: "SECONDS KILOBYTES".
measure() {
    for _ in 1 2 3 4 5; do
        /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
        cat "$work/time"
    done | sort -n | sed -n 3p
}

report() {
    read -r seconds kilobytes <<<"$2"
    printf "  %-34s %8.2f s %8d KB\n" "$1" "$seconds" "$kilobytes"
}

for size in "${sizes[@]}"; do
    echo "$size tasks"
    generate_csv "$size" >"$work/tasks.csv"
    rm -f "$work/bench.tsk"*
    "$taskwright" --file "$work/bench.tsk" import --format csv "$work/tasks.csv" >/dev/null
    report "taskwright list" "$(measure "$taskwright" --file "$work/bench.tsk" list)"
    report "taskwright export --format csv" \
        "$(measure "$taskwright" --file "$work/bench.tsk" export --format csv)"
    if command -v task >/dev/null; then
        rm -rf "$work/task" && mkdir -p "$work/task"
        printf "data.location=%s\nconfirmation=no\nverbose=nothing\nhooks=off\n" \
            "$work/task" >"$work/taskrc"
        csv_to_taskwarrior_json <"$work/tasks.csv" >"$work/tasks.json"
        TASKRC="$work/taskrc" task import "$work/tasks.json" >/dev/null 2>&1
        report "task list" "$(measure env TASKRC="$work/taskrc" task list)"
        report "task export" "$(measure env TASKRC="$work/taskrc" task export)"
    fi
done
