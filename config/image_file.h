#pragma once
// Image files: the 480 bytes the device holds, byte for byte, and nothing else, so that a saved
// image restores exactly. "-" is standard input or output.

#include <string>

#include "config/env_image.h"



// Refuses anything that is not exactly 480 bytes, saying how long it is.
bool LoadImageFile(const std::string& path, EnvImage& image, std::string& error);

// Writes through a temporary file in the same folder, renamed over `path` once complete, so a
// failure never leaves half an image. New files are readable by their owner only: an image
// holds the WEP keys and the account password. A `path` that exists and is not a regular file
// (a device node, a FIFO, a socket, a folder) is refused, never replaced; a link to a regular
// file replaces that file and keeps the link.
bool SaveImageFile(const std::string& path, const EnvImage& image, std::string& error);

// Whether an image may be saved to `path`, checked before any device is read; `target` is the
// file that would be replaced ("-" stays "-").
bool ImageTarget(const std::string& path, std::string& target, std::string& error);

// SaveImageFile in two steps, so that the slow one (the write and its flush to the disk) can
// run on another thread while other work goes on, and the name be settled afterwards.
struct StagedImage {
    std::string temp;   // the flushed temporary file; empty when staging failed
    std::string error;  // why it failed
};

// Writes `image` to a new owner-only temporary file beside `near` (named `near` plus a random
// suffix) and flushes it to the disk; `shownAs` names the file in the error. Touches nothing
// else, so it is safe on any thread.
StagedImage StageImageFile(const std::string& near, const EnvImage& image,
                           const std::string& shownAs);

// Puts a staged image in place at `path` under SaveImageFile's rules (never over a file that
// is not regular; a link keeps leading to the file), or removes the temporary file and says
// why not. A `path` on another file system than the temporary file is saved from `image`.
bool CommitImageFile(StagedImage& staged, const std::string& path, const EnvImage& image,
                     std::string& error);


