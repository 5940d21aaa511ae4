#pragma once

struct sqlite3;

namespace tracker {

// What the program's own statements over a task file call beyond SQLite's
// own, added to every connection that opens one. The file's schema (its
// indexes, triggers and generated columns) calls none of them, so that any
// program with SQLite reads and writes the file.
//   sort_key_up(TEXT)    the text as the list sorts it, ascending: folded, as
//                        bytes; an empty text after every other;
//   sort_key_down(TEXT)  the same turned round, the empty text still last;
//   holds_phrase(VALUE, PHRASE, MATCH_CASE)  1 when VALUE holds PHRASE as
//                        the list's filter finds it.
void add_task_file_functions(sqlite3* database);

// Works out the sort keys of the tasks that have none: those added or
// changed since (by this program or another); SQLite's result code.
int work_out_sort_keys(sqlite3* database);

}  // namespace tracker
