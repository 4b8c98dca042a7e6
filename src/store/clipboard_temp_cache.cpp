/*
 * Keeps file copies of large clipboard texts and of images, and deletes the oldest when a limit is
 * passed. CachingClipboard reads through its port, then keep_cache_copy takes the cache lock and
 * passes the item by way of cache_clipboard_item to write_temp_cache_file.
 * ClipboardTempCache::State is shared by all of this: total_bytes must stay the sum of the sizes
 * in files, so both change together under the lock. A failed copy just sets write_failed, which
 * take_write_failed later collects. New settings arrive through TempCacheReconfiguration, whose
 * prepare tries out the folder before commit switches to it.
 */
#include "store/clipboard_temp_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/file_writing.h"
#include "common/random.h"
#include "common/text_trim.h"
#include "common/try.h"
#include "formats/png.h"

namespace rararodar {
namespace fs = std::filesystem;
namespace {

constexpr uint64_t kMaxSigned64 = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

// The default argument reads errno where io_error is called, so the call has to follow the failed
// system call directly. Callers that hold the code in another form pass it as err.
TempCacheError io_error(const std::string& what, const fs::path& path, int err = errno) {
  return {TempCacheError::Kind::Io, what + " " + path.string() + ": " + std::strerror(err)};
}

// Every existing entry from the folder up to the root must be a real folder. A link is accepted only when
// root owns it and we are not root (system layout such as /home on some systems): nobody else can redirect it.
[[nodiscard]] std::expected<void, TempCacheError> check_folder_chain(const fs::path& folder) {
  for (fs::path entry = folder;; entry = entry.parent_path()) {
    struct stat st {};
    // lstat examines the entry itself, where stat would silently follow a link. Missing entries
    // are passed over because create_temp_cache_file makes them after this check.
    if (::lstat(entry.c_str(), &st) != 0) {
      if (errno != ENOENT) return std::unexpected(io_error("lstat", entry));
    } else if (S_ISLNK(st.st_mode)) {
      struct stat target {};
      if (st.st_uid != 0 || ::geteuid() == 0 || ::stat(entry.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) {
        return std::unexpected(TempCacheError{TempCacheError::Kind::InvalidInput,
                                              entry.string() + " is a link, not a folder"});
      }
    } else if (!S_ISDIR(st.st_mode)) {
      return std::unexpected(TempCacheError{TempCacheError::Kind::InvalidInput, entry.string() + " is not a folder"});
    }
    if (entry == entry.root_path() || entry.parent_path() == entry || entry.parent_path().empty()) break;
  }
  return {};
}

void remove_file(const fs::path& path) { ::unlink(path.c_str()); }

// A crash leaves its cache files behind; the single running instance removes them when it opens the folder.
void remove_leftover_files(const fs::path& folder) {
  std::error_code ec;
  // The error_code overloads make a missing or unreadable folder end the loop quietly, which is
  // normal before the first copy has created the folder.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with(TEMP_CACHE_FILE_PREFIX)) continue;
    struct stat st {};
    // A matching name is not enough: links, folders and files of other users stay, even with the
    // prefix.
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
      remove_file(it->path());
    }
  }
}

void trim_to(ClipboardTempCache::State& cache, uint64_t byte_mark, size_t file_mark) {
  // Removes from the oldest end until both marks hold. The newest file goes too when it alone
  // exceeds byte_mark, and the size is subtracted before pop_front destroys the entry that holds
  // it.
  while (!cache.files.empty() && (cache.total_bytes > byte_mark || cache.files.size() > file_mark)) {
    remove_file(cache.files.front().path);
    cache.total_bytes -= cache.files.front().size;
    cache.files.pop_front();
  }
}

}  // namespace

fs::path default_temp_cache_folder(const fs::path& settings_path) {
  fs::path folder = settings_path.parent_path();
  // "/a/b/settings.json" gives "/a/b/TempCache". A bare "settings.json" with TMPDIR unset or empty
  // gives "/tmp/Rararodar-TempCache".
  if (!folder.empty()) return folder / "TempCache";
  const char* tmp = std::getenv("TMPDIR");
  return fs::path(tmp && *tmp ? tmp : "/tmp") / "Rararodar-TempCache";
}

std::expected<TempCacheLocation, TempCacheError> resolve_temp_cache_folder(const TempCacheSettings& settings,
                                                                          const fs::path& default_folder) {
  std::string_view trimmed = trim_unicode_whitespace(settings.temp_directory_path);
  fs::path folder = trimmed.empty() ? default_folder : fs::path(std::string(trimmed));
  if (!folder.is_absolute()) {
    std::error_code ec;
    fs::path current = fs::current_path(ec);
    if (ec) return std::unexpected(TempCacheError{TempCacheError::Kind::Io, "current folder: " + ec.message()});
    folder = current / folder;
  }
  // Both limits have to fit a signed 64-bit integer; larger values are refused, not clamped.
  if (settings.max_total_bytes > kMaxSigned64 || settings.text_threshold_bytes > kMaxSigned64) {
    return std::unexpected(TempCacheError{TempCacheError::Kind::InvalidInput, "temporary cache limit out of range"});
  }
  // Normalising works on the path's text without looking at the disk: "/a/b/../c" becomes "/a/c"
  // whatever b is.
  return TempCacheLocation{folder.lexically_normal(), settings.max_total_bytes, settings.text_threshold_bytes};
}

std::expected<fs::path, TempCacheError> create_temp_cache_file(const fs::path& folder, std::string_view extension) {
  // The check runs before any folder is made, so nothing is created below a chain that is refused.
  RARARODAR_TRY(check_folder_chain(folder));
  if (auto r = create_folder_chain(folder); !r) {
    return std::unexpected(io_error("mkdir", r.error().folder, r.error().code.value()));
  }
  auto uuid = new_uuid_v4();
  if (!uuid) return std::unexpected(TempCacheError{TempCacheError::Kind::Io, "getrandom: " + uuid.error().message()});
  fs::path path = folder / (std::string(TEMP_CACHE_FILE_PREFIX) + format_uuid_lower(*uuid) + "." + std::string(extension));
  // O_EXCL makes the call fail if the name exists in any form, a link included, so an existing
  // file is not reused. The descriptor is closed at once, and a writer opens the returned path
  // again.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(io_error("create", path));
  ::close(fd);
  return path;
}

std::expected<std::shared_ptr<ClipboardTempCache>, TempCacheError> ClipboardTempCache::open(
    const TempCacheSettings& settings, const fs::path& default_folder) {
  auto location = RARARODAR_TRY(resolve_temp_cache_folder(settings, default_folder));
  // Leftovers must go before this cache writes, since they share the prefix of its own files and
  // could not be told apart later. It also has to precede the move of location below.
  remove_leftover_files(location.folder);
  State state;
  state.location = std::move(location);
  state.default_folder = default_folder;
  return std::shared_ptr<ClipboardTempCache>(new ClipboardTempCache(std::move(state)));
}

ClipboardTempCache::~ClipboardTempCache() {
  // Poisoning is ignored here because the listed files have to be deleted even after a lock holder
  // failed.
  auto state = state_.lock_ignoring_poison();
  for (const auto& file : state->files) remove_file(file.path);
}

bool ClipboardTempCache::take_write_failed() {
  auto state = state_.try_lock_tolerant();
  if (!state) return false;
  // Several failed copies between two calls merge into a single true.
  return std::exchange((*state)->write_failed, false);
}

std::expected<void, TempCacheError> write_temp_cache_file(ClipboardTempCache::State& cache, std::string_view bytes,
                                                          std::string_view extension) {
  auto path = RARARODAR_TRY(create_temp_cache_file(cache.location.folder, extension));
  // Without O_CREAT this opens just the file made above; if it has vanished meanwhile, the write
  // fails instead of making a new one.
  int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // The error is built before the unlink, which could overwrite errno.
    auto error = io_error("open", path);
    remove_file(path);
    return std::unexpected(error);
  }
  auto written = write_all(fd, bytes);
  ::close(fd);
  if (!written) {
    remove_file(path);
    // An empty error code means the write stopped short without an errno, for which strerror would
    // have nothing useful to say.
    if (!written.error()) return std::unexpected(TempCacheError{TempCacheError::Kind::Io, "failed to write whole buffer"});
    return std::unexpected(io_error("write", path, written.error().value()));
  }
  // The file is counted only after all its bytes are written, so a failed write leaves neither a
  // file nor an entry.
  cache.total_bytes += bytes.size();
  cache.files.push_back({path, bytes.size()});
  // With a limit of 1000, reaching 1001 bytes removes the oldest files until at most 800 remain.
  // Dividing before multiplying keeps large limits from overflowing. A new file that alone is
  // above 800 is removed as well.
  if (cache.total_bytes > cache.location.max_total_bytes) {
    // Down to 80 % so that the next writes do not trim again at once.
    trim_to(cache, cache.location.max_total_bytes / 5 * 4, MAX_TEMP_CACHE_FILES);
  }
  // The largest byte mark switches the byte test off, so this call enforces the file count alone:
  // the 257th file pushes out the oldest.
  trim_to(cache, std::numeric_limits<uint64_t>::max(), MAX_TEMP_CACHE_FILES);
  return {};
}

std::expected<void, TempCacheError> cache_clipboard_item(ClipboardTempCache::State& cache, const ClipboardData& data) {
  // A text of exactly the threshold size is not copied, while images are copied whatever their
  // size. An item may hold both and then yields two files.
  if (data.text() && data.text()->size() > cache.location.text_threshold_bytes) {
    RARARODAR_TRY(write_temp_cache_file(cache, *data.text(), "txt"));
  }
  if (data.image()) {
    auto png = encode_png_image(*data.image());
    if (!png) return std::unexpected(TempCacheError{TempCacheError::Kind::InvalidData, "image could not be encoded"});
    std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
    RARARODAR_TRY(write_temp_cache_file(cache, bytes, "png"));
  }
  return {};
}

std::expected<ClipboardData, std::string> CachingClipboard::read_clipboard_item() {
  return keep_cache_copy(port_->read_clipboard_item());
}

std::expected<ClipboardData, std::string> CachingClipboard::read_clipboard_change(std::uint32_t sequence) {
  return keep_cache_copy(port_->read_clipboard_change(sequence));
}

std::expected<ClipboardData, std::string> CachingClipboard::keep_cache_copy(
    std::expected<ClipboardData, std::string> item) {
  // Copying happens before the item is returned, so the reader waits for the disk. A read error
  // passes through untouched. Without the lock the read itself fails, although the port has
  // delivered the item.
  if (!item) return item;
  auto cache = cache_->lock().try_lock_tolerant();
  if (!cache) return std::unexpected(std::string(CLIPBOARD_CACHE_UNAVAILABLE));
  // A failed copy never fails the read; the warning timer reports it.
  if (!cache_clipboard_item(**cache, *item)) (*cache)->write_failed = true;
  return item;
}

std::expected<std::uint32_t, std::string> CachingClipboard::publish_clipboard_item(const ClipboardData& data) {
  return port_->publish_clipboard_item(data);
}

std::shared_ptr<ClipboardPort> new_caching_clipboard(std::shared_ptr<ClipboardPort> port,
                                                     std::shared_ptr<ClipboardTempCache> cache) {
  return std::make_shared<CachingClipboard>(std::move(port), std::move(cache));
}

std::expected<TempCacheReconfiguration, TempCacheReconfiguration::Failure> TempCacheReconfiguration::prepare(
    std::shared_ptr<ClipboardTempCache> cache, const TempCacheSettings& settings) {
  auto state = cache->lock().try_lock_tolerant();
  if (!state) return std::unexpected(Failure{true, "cache lock poisoned"});
  auto location = resolve_temp_cache_folder(settings, (*state)->default_folder);
  if (!location) return std::unexpected(Failure{false, location.error().message});
  // Creating and deleting a real file shows that the new folder can be used while the cache still
  // works with the old one. A missing folder is created by this and stays.
  auto probe = create_temp_cache_file(location->folder, "probe");
  if (!probe) return std::unexpected(Failure{false, probe.error().message});
  remove_file(*probe);
  TempCacheLocation old_location = (*state)->location;
  // The returned object takes over the cache before the lock above is released, which keeps the
  // mutex alive until then.
  return TempCacheReconfiguration(std::move(cache), std::move(old_location), std::move(*location));
}

std::expected<void, LockPoisoned> TempCacheReconfiguration::apply(const TempCacheLocation& location) {
  auto state = RARARODAR_TRY(cache_->lock().try_lock_tolerant());
  // Only later writes see the new folder and limits; nothing is moved or trimmed here. Files
  // already listed keep their full paths, so trimming and the destructor still find them in the
  // old folder.
  state->location = location;
  return {};
}

std::expected<void, LockPoisoned> TempCacheReconfiguration::commit() { return apply(new_); }
std::expected<void, LockPoisoned> TempCacheReconfiguration::roll_back() { return apply(old_); }

}  // namespace rararodar
