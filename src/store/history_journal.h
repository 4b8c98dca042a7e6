#pragma once

#include "store/history_full_store.h"
#include "store/history_full_store_error.h"
#include "store/history_item_edits.h"

#include <cstddef>
#include <expected>

namespace rararodar {

// The journal beside a large history.json ("history.json.journal"). A change that adds or drops no image
// reference is appended to it as one record and flushed, in place of a rewrite of the whole document;
// history.json is rewritten later with everything the records hold (fold_history_journal, or any other write of
// the document), and the journal is removed then. Until that, history.json lacks the records' changes.
//
// Lines of "<SHA-256 of the rest, 64 hex digits> <compact JSON>\n". The first is the header
// {"BackupIsDocument": true when the .bak was that history.json itself, else absent, "Document": <fingerprint text
// of the history.json the records apply to>, "Folder": <the data folder it was written in>, "FolderId": [<its
// device>, <its inode>], "HistoryJournal": 1}, each further
// line one change: {"Edits": [{"Erase": index, "Id": id}, {"Insert": index, "Item": item}, ...]}, the list's
// edits in the order made, or the mark of a rewrite made while changes went on: {"Records": n, "Rewritten":
// <fingerprint text>}, history.json was rewritten with the first n changes, and those after them apply to it.

// The most a journal may hold; a change that would take it further rewrites history.json instead.
inline constexpr size_t kHistoryJournalMaxBytes = size_t{16} << 20;

// Whether the change may be recorded in the journal instead of rewriting history.json: the document is large,
// known and wholly read, and the change adds and drops no image reference.
bool journal_can_take(const HistoryFullStore& store, const HistoryItemEdits& edits);

// Appends the change as one record and flushes it (the first record creates the journal). history.json must be
// what `store.document` says. On failure the journal holds what it held before, or the store no longer adds
// to it; either way the caller rewrites history.json.
[[nodiscard]] std::expected<void, HistoryFullStoreError> append_journal_record(HistoryFullStore& store,
                                                                               const HistoryItemEdits& edits);

// After history.json was written with every item: the journal is removed.
void end_history_journal(HistoryFullStore& store);

// The fingerprint of the journal whose records the store's items hold, as the store wrote it; none when there is
// none or the file is not that (then a write names no journal).
std::optional<DocumentFingerprint> held_journal_fingerprint(const HistoryFullStore& store);

// At opening, history.json being the store's write whose record names `written_from` as the journal it took in:
// that journal, still in place (the process died before removing it), is removed unread, so that its records,
// older than the write, are not replayed onto it.
void end_journal_taken_in(HistoryFullStore& store, const DocumentFingerprint& written_from);

// Before a history.json written from the journal's first `records` records (while later ones were added) is put
// in place: the journal says so, so that the later ones are replayed onto it should the process die before
// rebase_history_journal. On failure nothing more is added to the journal.
[[nodiscard]] std::expected<void, HistoryFullStoreError> mark_journal_rewrite(HistoryFullStore& store,
                                                                              const DocumentFingerprint& rewritten,
                                                                              size_t records);

// After history.json was written from the journal as `rewritten` describes it (its first records): the records
// added since, which end at `records_end` (before the rewrite's mark), go into a journal of the new document;
// without any, the journal is removed.
void rebase_history_journal(HistoryFullStore& store, const HistoryJournalState& rewritten, size_t records_end);

// At opening, once history.json is read: the journal's records are put onto the items. Records written against
// this very history.json are replayed as made, unless `document_is_last_write` and the journal was begun beside a
// .bak that was that document itself while the write left another (it is then of an earlier write of the same bytes,
// and set aside); a torn last record (the process died while appending it) is left out and cut off. A history.json
// that a rewrite's mark names gets the records after that rewrite's (it was put in place while they were added).
// Otherwise a journal whose history.json was rewritten since is dropped when
// the .bak is a document it names (the rewrite took the records in), but not the one it began on when that was the
// .bak itself; else history.json was changed by another program, and the records' items are taken in beside its
// own (items it lacks go first, those it has are replaced) and written at the next rewrite, unless the journal was
// written in another data folder (not this one renamed), or `document_is_last_write` (the items are the write the
// record names: history.json itself, or its rows taken up beside the .bak that write left; so the journal is an
// older one put back), or its last record added a row history.json holds (which was then written after them all,
// as after any earlier one unless a rewrite was marked since): it is then set aside untaken. Of one whose earlier
// record added a row history.json holds, only the records after the first rewrite marked since are taken in. A
// journal damaged before its end is replayed up
// to the damage and set aside. `items_partial`: the items are only the rows of the record's document that the folder
// still holds, and records written against that document are put onto them by Id.
void replay_history_journal(HistoryFullStore& store, bool document_is_last_write, bool items_partial);

// The most the document of the store's items takes, as far as known without measuring them: history.json's
// size plus what the journal's records inserted.
size_t known_document_bytes(const HistoryFullStore& store);

// The journal holds changes history.json lacks, or is due to go with history.json's next rewrite.
inline bool history_journal_pending(const HistoryFullStore& store) {
  return store.journal && (store.journal->records > 0 || store.journal->document.empty());
}

}  // namespace rararodar
