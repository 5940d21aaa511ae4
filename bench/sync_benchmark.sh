#!/usr/bin/env bash
# `taskwright sync` beside vdirsyncer, each syncing the same generated tasks
# with its own collection on one Radicale started here (127.0.0.1, a free
# port, storage in a temporary folder): the first sync, a sync with nothing
# changed, a sync with one task changed. Prints wall time and the requests
# the server received (counted in its log); asserts nothing.
# Usage: bench/sync_benchmark.sh TASKWRIGHT [SIZES...]
set -euo pipefail
taskwright="$(realpath "$1")"
shift
sizes=("${@:-1000 10000}")
# shellcheck disable=SC2206
sizes=(${sizes[*]})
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

printf '%-12s %-22s %-24s %-24s\n' "tasks" "step" "taskwright sync" "vdirsyncer sync"
for size in "${sizes[@]}"; do
    # Taskwright: the tasks imported into a new task file.
    make_collection "tw$size"
    awk -v n="$size" 'BEGIN { print "text,priority,category,due,done";
        for (i = 0; i < n; i++) printf "Call the plumber about item %d,%d,HOUSE,2027-01-%02d,\n", i, 1 + i % 9, 1 + i % 28 }' \
        >"$work/tasks$size.csv"
    file="$work/tasks$size.tsk"
    "$taskwright" --file "$file" import --format csv "$work/tasks$size.csv" >/dev/null
    # vdirsyncer: the same tasks as one .ics file each, as its folders hold them.
    make_collection "vd$size"
    local_dir="$work/vdir$size"
    mkdir -p "$local_dir" "$work/status$size"
    awk -v n="$size" -v dir="$local_dir" 'BEGIN { for (i = 0; i < n; i++) {
        f = sprintf("%s/task-%d.ics", dir, i);
        printf "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VTODO\r\nUID:task-%d\r\nDTSTAMP:20261217T000000Z\r\nSUMMARY:Call the plumber about item %d\r\nPRIORITY:%d\r\nCATEGORIES:HOUSE\r\nDUE;VALUE=DATE:202701%02d\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\nEND:VCALENDAR\r\n", i, i, 1 + i % 9, 1 + i % 28 > f; close(f) } }'
    cat >"$work/vdirsyncer$size.conf" <<CONF
[general]
status_path = "$work/status$size/"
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
url = "$origin/bench/vd$size/"
CONF
    vdir=(vdirsyncer -c "$work/vdirsyncer$size.conf")
    yes | "${vdir[@]}" discover >/dev/null 2>&1 || true

    row() { printf '%-12s %-22s %-24s %-24s\n' "$size" "$1" "$2" "$3"; }
    row "first sync" "$(measure "$taskwright" --file "$file" sync --url "$origin/bench/tw$size/")" \
        "$(measure "${vdir[@]}" sync)"
    # The second sync hears of the first's own uploads; the third has nothing.
    row "second sync" "$(measure "$taskwright" --file "$file" sync)" "$(measure "${vdir[@]}" sync)"
    row "nothing changed" "$(measure "$taskwright" --file "$file" sync)" \
        "$(measure "${vdir[@]}" sync)"
    "$taskwright" --file "$file" done 1 >/dev/null
    sed -i 's/^STATUS:NEEDS-ACTION/STATUS:COMPLETED/' "$local_dir/task-0.ics"
    row "one change" "$(measure "$taskwright" --file "$file" sync)" "$(measure "${vdir[@]}" sync)"
done
