/*
 * Carries out file work through POSIX calls and std::filesystem, turning errors into false,
 * nullopt or a shorter list. Whole-file reads meet in ReadAllBytes and whole-file writes in
 * WriteAll, with the text functions as thin layers above, so the injected failures take hold in
 * those two places. That injected state is shared by the whole process and guarded by
 * failureMutex. List supplies the sorted listings that the leftover cleanup and CopyDirectory work
 * from.
 */
#include "platform/storage.h"
#include "platform/storage/internal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace Engine::Storage {

namespace {

std::mutex failureMutex;
bool failNextWrite = false;
std::set<std::string> unreadable;

// Normalises by text alone, without a look at the disk: "a/./b.json" and "a/x/../b.json" both
// become "a/b.json", but a link and its target stay different keys.
std::string Key(const std::string& path) { return fs::path(path).lexically_normal().string(); }

// write may take fewer bytes than asked. With 100 bytes and a first call that takes 60, the
// pointer moves on by 60 and the next call asks for the other 40. A call that a signal interrupted
// is simply repeated.
bool WriteFd(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Writes the bytes to an open descriptor, honouring an injected failure.
bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    if (Detail::TakeWriteFailure()) {
        // Half is rounded down, so 7 bytes store 3. They really reach the file, which lets a test
        // see what a half-finished write leaves behind.
        WriteFd(fd, bytes.data(), bytes.size() / 2);
        return false;
    }
    return WriteFd(fd, bytes.data(), bytes.size());
}

std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// An error in opening or stepping the iterator ends the walk, and what was found until then is
// returned. The sort is needed because directory iteration has no defined order.
std::vector<std::string> List(const std::string& folder, bool recursive, bool wantFiles) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return out;
    auto take = [&](const fs::directory_entry& e) {
        std::error_code ec2;
        // is_directory follows links, so the symlink test is what keeps linked folders out. A link
        // to a regular file still counts as a file.
        bool isDir = e.is_directory(ec2) && !e.is_symlink(ec2);
        bool isFile = e.is_regular_file(ec2);
        if (wantFiles ? isFile : isDir) out.push_back(e.path().string());
    };
    if (recursive) {
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) take(*it);
    } else {
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) take(*it);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

namespace Detail {
bool TakeWriteFailure() {
    std::lock_guard lock(failureMutex);
    // Read and cleared under one lock, so one request fails one write even when several threads
    // write at once.
    bool fail = failNextWrite;
    failNextWrite = false;
    return fail;
}
bool IsUnreadable(const std::string& path) {
    std::lock_guard lock(failureMutex);
    return !unreadable.empty() && unreadable.count(Key(path)) > 0;
}
void ResetFailures() {
    std::lock_guard lock(failureMutex);
    failNextWrite = false;
    unreadable.clear();
}
}  // namespace Detail

namespace Testing {
void FailNextWrite() {
    std::lock_guard lock(failureMutex);
    failNextWrite = true;
}
void SetUnreadable(const std::string& path, bool value) {
    std::lock_guard lock(failureMutex);
    if (value)
        unreadable.insert(Key(path));
    else
        unreadable.erase(Key(path));
}
void ClearFailures() { Detail::ResetFailures(); }
}  // namespace Testing

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool DirectoryExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    // symlink_status looks at the link itself; a plain exists(path) would follow it and miss a
    // dangling one.
    return fs::exists(fs::symlink_status(path, ec));
}

std::optional<std::vector<uint8_t>> ReadAllBytes(const std::string& path) {
    // The regular-file test comes before fopen, which would block on a pipe that has no writer.
    if (Detail::IsUnreadable(path) || !FileExists(path)) return std::nullopt;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::vector<uint8_t> out;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    // fread returns 0 at the end and on an error alike. Without this flag, read before fclose, a
    // partial read would pass for the whole file.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return out;
}

std::optional<std::string> ReadAllText(const std::string& path) {
    auto bytes = ReadAllBytes(path);
    if (!bytes) return std::nullopt;
    // A file that holds nothing but the mark gives an empty string, not nullopt.
    size_t skip = bytes->size() >= 3 && (*bytes)[0] == 0xEF && (*bytes)[1] == 0xBB && (*bytes)[2] == 0xBF ? 3 : 0;
    return std::string(bytes->begin() + static_cast<std::ptrdiff_t>(skip), bytes->end());
}

bool WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes) {
    // O_TRUNC empties an existing file before the first new byte is written, so a failure after
    // this point has already lost the old content. WriteAllBytesAtomic avoids that.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes);
    // close stands first so that the descriptor is released even after a failed write; it can also
    // report a write error that comes late.
    ok = (::close(fd) == 0) && ok;
    return ok;
}

bool WriteAllText(const std::string& path, std::string_view text) { return WriteAllBytes(path, AsBytes(text)); }

namespace {
constexpr std::string_view kTemporarySuffix = ".tmp-";
constexpr size_t kTemporaryRandomChars = 6;  // mkstemp's XXXXXX
}  // namespace

int RemoveAtomicWriteLeftovers(const std::string& path) {
    fs::path target(path);
    std::string folder = target.parent_path().string();
    std::string prefix = target.filename().string() + std::string(kTemporarySuffix);
    int removed = 0;
    for (const std::string& file : ListFiles(folder.empty() ? "." : folder)) {
        std::string name = FileName(file);
        // For "save/a.json" the prefix is "a.json.tmp-", 11 characters, so only names of exactly
        // 17 that begin with it are removed; "a.json.tmp-x" stays.
        if (name.size() != prefix.size() + kTemporaryRandomChars || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::error_code ec;
        if (fs::remove(file, ec) && !ec) ++removed;
    }
    return removed;
}

bool WriteAllBytesAtomic(const std::string& path, std::span<const uint8_t> bytes) {
    // Same folder as the target, so that the rename cannot cross file systems.
    std::string temp;
    temp.reserve(path.size() + kTemporarySuffix.size() + kTemporaryRandomChars);
    temp.append(path).append(kTemporarySuffix).append(kTemporaryRandomChars, 'X');
    // mkstemp fills in the six X characters in place and creates the file, so from here on temp
    // holds the real name that rename and unlink need.
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // The data must be on disk before the rename. In the other order a power loss could leave the
    // target's name on a file whose content never arrived.
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here loses nothing already written.
    std::string folder = fs::path(path).parent_path().string();
    // A path without a folder part has an empty parent, which stands for the working directory.
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool WriteAllTextAtomic(const std::string& path, std::string_view text) {
    return WriteAllBytesAtomic(path, AsBytes(text));
}

bool CreateDirectory(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // create_directories also returns false for a folder that was already there, so the answer
    // comes from looking for the folder.
    return DirectoryExists(path);
}

bool DeleteFile(const std::string& path) {
    std::error_code ec;
    // A link is accepted whatever it points at, even a folder: remove takes away the link and
    // leaves its target.
    if (!fs::is_regular_file(fs::symlink_status(path, ec)) && !fs::is_symlink(fs::symlink_status(path, ec)))
        return false;
    return fs::remove(path, ec) && !ec;
}

bool DeleteDirectory(const std::string& path) {
    std::error_code ec;
    // A link to a folder is not the folder: never delete through it.
    if (!fs::is_directory(fs::symlink_status(path, ec))) return false;
    fs::remove_all(path, ec);
    return !ec;
}

bool Move(const std::string& from, const std::string& to, bool overwrite) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(from, ec))) return false;
    // rename replaces an existing file silently, so a move without overwrite has to look for the
    // target first.
    if (!overwrite && fs::exists(fs::symlink_status(to, ec))) return false;
    fs::rename(from, to, ec);
    if (!ec) return true;
    // Across file systems a file is copied, then the source removed.
    if (ec == std::errc::cross_device_link && FileExists(from)) {
        // Overwriting is right here because a forbidden target was refused above. The source goes
        // only after a successful copy; a folder is not moved across file systems and gives false.
        return CopyFile(from, to, true) && DeleteFile(from);
    }
    return false;
}

bool CopyFile(const std::string& from, const std::string& to, bool overwrite) {
    if (!FileExists(from)) return false;
    std::error_code ec;
    if (fs::exists(to, ec) && !overwrite) return false;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool CopyDirectory(const std::string& from, const std::string& to) {
    if (!DirectoryExists(from)) return false;
    // Take the whole list first: copying into a folder inside the source must
    // not walk into its own copies.
    fs::path source(from);
    auto folders = List(from, true, false);
    auto files = List(from, true, true);
    bool ok = CreateDirectory(to);
    // Folders come before files because copy_file makes no missing parents, and empty folders are
    // kept this way too. From "src" to "dst", "src/a/b.txt" becomes "a/b.txt" and then
    // "dst/a/b.txt". With ok last in each condition, the call still runs after an earlier failure.
    for (const auto& f : folders)
        ok = CreateDirectory((fs::path(to) / fs::path(f).lexically_relative(source)).string()) && ok;
    for (const auto& f : files)
        ok = CopyFile(f, (fs::path(to) / fs::path(f).lexically_relative(source)).string(), true) && ok;
    return ok;
}

std::vector<std::string> ListFiles(const std::string& folder, bool recursive) { return List(folder, recursive, true); }
std::vector<std::string> ListDirectories(const std::string& folder, bool recursive) {
    return List(folder, recursive, false);
}

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }
// Only the last dot counts: "a.tar.gz" splits into "a.tar" and ".gz". A name such as ".profile",
// whose one dot leads, is all stem and has no extension.
std::string FileNameWithoutExtension(const std::string& path) { return fs::path(path).stem().string(); }
std::string Extension(const std::string& path) { return fs::path(path).extension().string(); }
std::string DirectoryName(const std::string& path) { return fs::path(path).parent_path().string(); }

}  // namespace Engine::Storage
