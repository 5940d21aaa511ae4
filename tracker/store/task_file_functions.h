#pragma once

struct sqlite3;

namespace tracker {

// What the task file's indexes and queries call beyond SQLite's own, added to
// every connection that opens one:
//   COLLATE fold_last       texts as the list sorts them (code page 437,
//                           capitals folded), an empty text after all others;
//   COLLATE fold_desc_last  the same turned round, the empty text still last;
//   holds_phrase(VALUE, PHRASE, MATCH_CASE)  1 when the code page 437 form of
//                           VALUE holds that of PHRASE, as the list's filter
//                           finds it (both stored, UTF-8).
void add_task_file_functions(sqlite3* database);

}  // namespace tracker
