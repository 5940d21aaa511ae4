#!/usr/bin/env bash
# `taskwright sync` beside vdirsyncer, each syncing the same generated tasks
# with its own collection on one Radicale started here (127.0.0.1, a free
# port, storage in a temporary folder): the first sync, a second, a sync with
# nothing changed, a sync with one task changed. Prints wall time and the
# requests the server received (counted in its log); asserts nothing.
# The first sync of UPLOAD tasks sends them from a task file (a vdirsyncer
# folder) to an empty collection: Radicale stores each new item in time that
# grows with the collection, so this stays small. The first sync of DOWNLOAD
# tasks fetches them from a collection filled on the server's disk into an
# empty task file (folder): a machine joining a long list.
# Usage: bench/sync_benchmark.sh TASKWRIGHT [UPLOAD [DOWNLOAD]]   (1000, 10000)
set -euo pipefail
taskwright="$(realpath "$1")"
shift
upload="${1:-1000}"
download="${2:-10000}"
# In memory where the machine offers it: a flush to disk after every item
# would make the server's share of the time hide the clients'.
work="$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)"
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

port="$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
origin="http://127.0.0.1:$port"
mkdir -p "$work/radicale"
/usr/bin/radicale --config "" --storage-filesystem-folder "$work/radicale" \
    --server-hosts "127.0.0.1:$port" --auth-type none --rights-type authenticated \
    --logging-level info >"$work/server.log" 2>&1 &
server=$!
until /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null; do
    kill -0 "$server" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
    sleep 0.1
done

make_collection() {  # NAME: a collection for tasks, made on the server's disk
    mkdir -p "$work/radicale/collection-root/bench/$1"
    echo '{"tag": "VCALENDAR", "C:supported-calendar-component-set": "VTODO"}' \
        >"$work/radicale/collection-root/bench/$1/.Radicale.props"
}

requests() { grep -c ' request for ' "$work/server.log" || true; }

# Runs the command, prints "seconds requests" for it.
measure() {
    local before after start end
    before="$(requests)"
    start="$(date +%s.%N)"
    "$@" >"$work/last.out" 2>&1 || { cat "$work/last.out" >&2; exit 1; }
    end="$(date +%s.%N)"
    after="$(requests)"
    printf '%8.2f s %7d req' "$(echo "$end - $start" | bc)" "$((after - before))"
}

# NUMBER tasks as .ics files in FOLDER, the same as the CSV's lines.
items_in() {
    mkdir -p "$2"
    awk -v n="$1" -v dir="$2" 'BEGIN { for (i = 0; i < n; i++) {
        f = sprintf("%s/task-%d.ics", dir, i);
        printf "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VTODO\r\nUID:task-%d\r\nDTSTAMP:20261217T000000Z\r\nSUMMARY:Call the plumber about item %d\r\nPRIORITY:%d\r\nCATEGORIES:HOUSE\r\nDUE;VALUE=DATE:202701%02d\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\nEND:VCALENDAR\r\n", i, i, 1 + i % 9, 1 + i % 28 > f; close(f) } }'
}

printf '%-10s %-24s %-24s %-24s\n' "tasks" "step" "taskwright sync" "vdirsyncer sync"
# SIZE DIRECTION: both programs' runs, one row per step.
bench() {
    local size="$1" direction="$2" file="$work/$2$1.tsk" local_dir="$work/vdir-$2$1"
    make_collection "tw-$direction$size"
    make_collection "vd-$direction$size"
    mkdir -p "$work/status-$direction$size"
    if [ "$direction" = up ]; then
        awk -v n="$size" 'BEGIN { print "text,priority,category,due,done";
            for (i = 0; i < n; i++) printf "Call the plumber about item %d,%d,HOUSE,2027-01-%02d,\n", i, 1 + i % 9, 1 + i % 28 }' \
            >"$work/tasks-$size.csv"
        "$taskwright" --file "$file" import --format csv "$work/tasks-$size.csv" >/dev/null
        items_in "$size" "$local_dir"
    else
        items_in "$size" "$work/radicale/collection-root/bench/tw-$direction$size"
        items_in "$size" "$work/radicale/collection-root/bench/vd-$direction$size"
        echo "text,priority,category,due,done" >"$work/none.csv"
        "$taskwright" --file "$file" import --format csv "$work/none.csv" >/dev/null  # a new, empty file
        mkdir -p "$local_dir"
    fi
    cat >"$work/vdirsyncer-$direction$size.conf" <<CONF
[general]
status_path = "$work/status-$direction$size/"
[pair bench]
a = "bench_local"
b = "bench_remote"
collections = null
[storage bench_local]
type = "filesystem"
path = "$local_dir/"
fileext = ".ics"
[storage bench_remote]
type = "caldav"
url = "$origin/bench/vd-$direction$size/"
CONF
    local vdir=(vdirsyncer -c "$work/vdirsyncer-$direction$size.conf")
    yes | "${vdir[@]}" discover >/dev/null 2>&1 || true
    row() { printf '%-10s %-24s %-24s %-24s\n' "$size" "$1" "$2" "$3"; }
    row "first sync ($direction)" \
        "$(measure "$taskwright" --file "$file" sync --url "$origin/bench/tw-$direction$size/")" \
        "$(measure "${vdir[@]}" sync)"
    # The second sync hears of the first's own uploads; the third has nothing.
    row "second sync" "$(measure "$taskwright" --file "$file" sync)" "$(measure "${vdir[@]}" sync)"
    row "nothing changed" "$(measure "$taskwright" --file "$file" sync)" \
        "$(measure "${vdir[@]}" sync)"
    "$taskwright" --file "$file" done 1 >/dev/null
    sed -i 's/^STATUS:NEEDS-ACTION/STATUS:COMPLETED/' "$(ls "$local_dir"/*.ics | head -1)"
    row "one change" "$(measure "$taskwright" --file "$file" sync)" "$(measure "${vdir[@]}" sync)"
}
bench "$upload" up
bench "$download" down
