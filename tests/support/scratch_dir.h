#pragma once
// ScratchDir: a fresh private folder under the temporary folder (mkdtemp), removed with everything
// in it when the object goes. Removal goes through std::filesystem, never a shell.
//
//   ScratchDir dir("image-file");
//   ASSERT_TRUE(dir.ok()) << dir.error();
//   Save((dir.path() / "a.img").string());

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix = "rallyconf") {
        std::error_code ec;
        const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
        if (ec) {
            error_ = "temp folder: " + ec.message();
            return;
        }
        std::string pattern = (tmp / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            error_ = std::string("mkdtemp: ") + std::strerror(errno);
            return;
        }
        path_ = pattern;
    }
    ~ScratchDir() {
        if (!path_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(path_, ec);
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // False when the folder could not be made; error() then says why and path() is empty.
    bool ok() const { return !path_.empty(); }
    const std::string& error() const { return error_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::string error_;
};
