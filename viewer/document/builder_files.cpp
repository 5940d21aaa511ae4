/*
 * Reads input files up to a size limit and puts finished output files in place. The public
 * functions return a reason in words, or nullopt when there is none. Most reasons come from
 * system_reason, which reads errno and so must run before another call changes it.
 * write_file_whole does not check what it replaces; refuse_output does that and has to be called
 * first.
 */
#include "viewer/document/builder_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace document {

namespace {

std::string system_reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool write_all(int fd, const std::string& contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t written = ::write(fd, contents.data() + done, contents.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write of zero bytes sets no errno, so EIO is put there for the caller's message.
            errno = written == 0 ? EIO : errno;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// An existing file keeps its permission bits; a new one gets the usual ones.
mode_t mode_for(const std::string& name) {
    struct stat existing {};
    if (::stat(name.c_str(), &existing) == 0) {
        return existing.st_mode & 07777;
    }
    // The mask can only be read by setting it, so it is set and put straight back; 022 gives a new
    // file 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::optional<std::string> read_text_file(const std::string& name, std::size_t max_bytes,
                                          std::string& contents) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return system_reason("cannot read");
    }
    struct stat info {};
    // Opening a directory for reading succeeds, so it has to be caught here.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return "cannot read: it is a directory";
    }
    contents.clear();
    char block[65536];
    while (contents.size() <= max_bytes) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const std::string reason = system_reason("cannot read");
            ::close(fd);
            return reason;
        }
        if (got == 0) {
            break;
        }
        contents.append(block, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (contents.size() > max_bytes) {
        // Too long a file is no failure here: the caller sees it by a size of max_bytes + 1.
        contents.resize(max_bytes + 1);
    }
    return std::nullopt;
}

std::optional<std::string> refuse_output(const std::string& output,
                                         const std::vector<std::string>& inputs) {
    struct stat target {};
    if (::stat(output.c_str(), &target) != 0) {
        return std::nullopt;  // nothing there yet, or the write will say why not
    }
    if (!S_ISREG(target.st_mode)) {
        return std::string("not overwritten: it is not a regular file");
    }
    for (const std::string& input : inputs) {
        struct stat source {};
        // Device and inode together identify a file, so a link or another path to an input is
        // caught too.
        if (::stat(input.c_str(), &source) == 0 && source.st_dev == target.st_dev &&
            source.st_ino == target.st_ino) {
            return "not overwritten: it is the input " + input;
        }
    }
    return std::nullopt;
}

std::optional<std::string> write_file_whole(const std::string& name, const std::string& contents) {
    const std::filesystem::path path(name);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    // The X's are replaced in place, so temporary holds the real name from here on.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return system_reason("cannot write");
    }
    std::optional<std::string> failure;
    // mkostemp makes the file private to its owner, hence the fchmod.
    if (::fchmod(fd, mode_for(name)) != 0 || !write_all(fd, contents)) {
        failure = system_reason("cannot write");
    }
    // close comes first in the test so that it runs even after a failure; it can also report a
    // late write error.
    if (::close(fd) != 0 && !failure) {
        failure = system_reason("cannot write");
    }
    if (!failure && std::rename(temporary.c_str(), name.c_str()) != 0) {
        failure = system_reason("cannot write");
    }
    if (failure) {
        ::unlink(temporary.c_str());
    }
    return failure;
}

}  // namespace document
