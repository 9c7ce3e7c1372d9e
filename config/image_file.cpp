#include "config/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>


namespace {

std::string Cause(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

}  // namespace

bool ImageTarget(const std::string& path, std::string& target, std::string& error) {
    target = path;
    if (path == "-")
        return true;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            // Nothing there yet, or a link to nothing: the file is made where the link is.
            return true;
        }
        error = Cause("cannot write", path);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "cannot write " + path + ": it is " + KindOf(st.st_mode) +
                ", not a regular file; an image is saved only into a new or a regular file";
        return false;
    }
    // A link to a regular file: the file it leads to is replaced, the link stays.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    return true;
}

bool LoadImageFile(const std::string& path, EnvImage& image, std::string& error) {
    const bool stdinput = path == "-";
    const int fd = stdinput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = Cause("cannot read", path);
        return false;
    }
    // One byte more than an image, to tell a longer file from an exact one.
    std::vector<uint8_t> buffer(EnvImage::kSize + 1);
    std::size_t have = 0;
    bool ok = true;
    while (have < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + have, buffer.size() - have);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = Cause("cannot read", path);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    if (ok && have > EnvImage::kSize) {
        // Say how long it really is when we can tell.
        struct stat st {};
        const bool sized = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        error = path + " is " +
                (sized ? std::to_string(st.st_size) + " bytes" : std::string("longer than that")) +
                "; an image file is exactly 480 bytes";
        ok = false;
    } else if (ok && have < EnvImage::kSize) {
        error = path + " is " + std::to_string(have) + " bytes; an image file is exactly 480 bytes";
        ok = false;
    }
    if (!stdinput)
        ::close(fd);
    if (ok)
        std::memcpy(image.bytes.data(), buffer.data(), EnvImage::kSize);
    return ok;
}

bool SaveImageFile(const std::string& path, const EnvImage& image, std::string& error) {
    if (path == "-") {
        if (!WriteAll(STDOUT_FILENO, image.bytes.data(), image.bytes.size())) {
            error = Cause("cannot write", "standard output");
            return false;
        }
        return true;
    }
    // Renaming over a device node, a FIFO or a socket would replace it (as root, /dev/null).
    std::string target;
    if (!ImageTarget(path, target, error))
        return false;
    StagedImage staged = StageImageFile(target, image, path);
    return CommitImageFile(staged, path, image, error);
}

StagedImage StageImageFile(const std::string& near, const EnvImage& image,
                           const std::string& shownAs) {
    StagedImage staged;
    std::string temp = near + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) {
        staged.error = Cause("cannot create", shownAs);
        return staged;
    }
    bool ok = WriteAll(fd, image.bytes.data(), image.bytes.size()) && ::fsync(fd) == 0;
    if (!ok)
        staged.error = Cause("cannot write", shownAs);
    if (::close(fd) != 0 && ok) {
        staged.error = Cause("cannot write", shownAs);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return staged;
    }
    staged.temp = std::move(temp);
    return staged;
}

bool CommitImageFile(StagedImage& staged, const std::string& path, const EnvImage& image,
                     std::string& error) {
    if (staged.temp.empty()) {
        error = staged.error;
        return false;
    }
    const std::string temp = std::exchange(staged.temp, std::string());
    // Judged again now: the target may have changed since the image was staged.
    std::string target;
    bool ok = ImageTarget(path, target, error);
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        if (errno == EXDEV) {
            // A link that leads onto another file system: a temporary file there, then.
            ::unlink(temp.c_str());
            return SaveImageFile(path, image, error);
        }
        error = Cause("cannot write", path);
        ok = false;
    }
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}
