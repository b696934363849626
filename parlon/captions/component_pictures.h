// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include <future>

namespace Parlon::ComponentPictures {

// The pictures of the component's resources, by id.
enum Id : int {
    CheckMark = 99,          // 16 x 16, a checked language in a menu
    AutoDetectEmblem = 100,  // 14 x 11, automatic detection
    FirstFlag = 101,         // 101 to 157: 16 x 11 flags, named by the catalogue's flag numbers
    LastFlag = 157,
    Toolbox = 30000,         // 16 x 15, the component in a form designer's toolbox
};

constexpr int FlagWidth = 16;
constexpr int FlagHeight = 11;

// The picture with this id (24 bits per pixel); a null image when there is none. Safe to call
// from any thread.
QImage picture(int id);

// Decodes every picture on a thread of its own, so that a window's first flags are there
// without decoding on its thread; a picture asked for meanwhile is decoded where it is asked
// for. The future's destructor waits for the thread. Once every picture has been decoded,
// the future is empty and no thread is started.
std::future<void> decodeAllInBackground();

} // namespace Parlon::ComponentPictures
