#!/usr/bin/env bash
# Import and export of generated tasks in each format (CSV, iCalendar,
# todo.txt, Taskwarrior's JSON) beside Taskwarrior's own `task import` and
# `task export` of the same tasks (when `task` is installed). Prints the
# median wall time and peak memory of five runs each (three for Taskwarrior's
# slow import), and how much faster Taskwright is; asserts nothing.
# Usage: bench/exchange_benchmark.sh TASKWRIGHT [SIZES...]   (default 100000)
set -euo pipefail
taskwright="$(realpath "$1")"
shift
sizes=("${@:-100000}")
# shellcheck disable=SC2206
sizes=(${sizes[*]})
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Ten categories and none, priorities 1-9, due dates over three years, 30%
# done, texts of 10 to 70 characters, 5% with notes of 0.5 to 5 KB.
generate_csv() {
    awk -v n="$1" 'BEGIN {
        split("CLIENTS HOUSE TAXES GARDEN CAR OFFICE HEALTH TRAVEL BOOKS MONEY", cats, " ");
        srand(12345);
        words = "call the plumber about item fix roof pay bill write letter read book plan trip";
        split(words, w, " ");
        print "text,priority,category,due,done,notes";
        for (i = 0; i < n; i++) {
            c = int(rand() * 11); cat = c == 0 ? "" : cats[c];
            due = rand() < 0.25 ? "" : strftime("%Y-%m-%d", 1740000000 + int(rand() * 1100) * 86400, 1);
            done = rand() < 0.3 ? "2026-03-02" : "";
            text = "Task " i;
            len = 10 + int(rand() * 60);
            while (length(text) < len) text = text " " w[1 + int(rand() * 16)];
            text = substr(text, 1, len);
            notes = "";
            if (rand() < 0.05) {
                size = 500 + int(rand() * 4500);
                while (length(notes) < size) notes = notes "A line of notes about the task. ";
                notes = "\"" substr(notes, 1, size) "\"";
            }
            printf "%s,%d,%s,%s,%s,%s\n", text, 1 + int(rand() * 9), cat, due, done, notes;
        }
    }'
}

# Median of RUNS runs of the command: "SECONDS KILOBYTES". The command runs
# from a fresh copy of the task file each time when PREPARE is given.
measure() {
    local runs="$1" prepare="$2"
    shift 2
    for _ in $(seq "$runs"); do
        [ -n "$prepare" ] && eval "$prepare"
        /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
        cat "$work/time"
    done | sort -n | sed -n "$(((runs + 1) / 2))p"
}

report() {
    read -r seconds kilobytes <<<"$2"
    printf "  %-40s %8.2f s %9d KB" "$1" "$seconds" "$kilobytes"
    if [ -n "${3:-}" ]; then
        awk -v ours="$seconds" -v theirs="$3" \
            'BEGIN { if (ours > 0) printf "   %6.1f times faster than Taskwarrior", theirs / ours }'
    fi
    echo
}

for size in "${sizes[@]}"; do
    echo "$size tasks"
    generate_csv "$size" >"$work/tasks.csv"
    rm -f "$work/bench.tsk"*
    "$taskwright" --file "$work/bench.tsk" import "$work/tasks.csv" >/dev/null
    "$taskwright" --file "$work/bench.tsk" export --format taskwarrior \
        --output "$work/tasks.json"
    task_export="" task_import=""
    if command -v task >/dev/null; then
        printf "data.location=%s\nconfirmation=no\nverbose=nothing\nhooks=off\n" \
            "$work/task" >"$work/taskrc"
        prepare_task='rm -rf "$work/task" && mkdir -p "$work/task"'
        task_import_figures="$(measure 3 "$prepare_task" env TASKRC="$work/taskrc" task import \
            "$work/tasks.json")"
        TASKRC="$work/taskrc" task import "$work/tasks.json" >/dev/null 2>&1 || true
        task_export_figures="$(measure 5 "" env TASKRC="$work/taskrc" task export)"
        report "task import" "$task_import_figures"
        report "task export" "$task_export_figures"
        task_import="${task_import_figures%% *}"
        task_export="${task_export_figures%% *}"
    fi
    for format in csv ics todotxt taskwarrior; do
        report "taskwright export --format $format" \
            "$(measure 5 "" "$taskwright" --file "$work/bench.tsk" export --format "$format")" \
            "$task_export"
        "$taskwright" --file "$work/bench.tsk" export --format "$format" --output "$work/out"
        report "taskwright import --format $format" \
            "$(measure 5 'rm -f "$work/fresh.tsk"*' "$taskwright" --file "$work/fresh.tsk" \
                import --format "$format" "$work/out")" "$task_import"
    done
done
