#pragma once

#include <QString>

namespace Parlon {

// The interface texts the download list speaks with (indexes into InterfaceTexts; the
// English text beside each).
namespace DownloadText {
enum : int {
    MustBeConnected = 15,              // "You must be connected to the Internet when you work with"
    InterruptedByYou = 16,             // "Interrupted by you!"
    Done = 20,                         // "Done!"
    DoYouWantToOpen = 34,              // "Do you want to open the file now?"
    DidReturnErrorNumber = 44,         // "did return error number"
    CanNotFindTheFile = 60,            // "Can not find the file"
    Downloading = 63,                  // "Downloading"
    SaveDownloadedFileAs = 64,         // "Save downloaded file as"
    DownloadedAndSavedTo = 65,         // "downloaded and saved to"
    Files = 66,                        // "Files"
    CanNotFindTheFileToDownload = 67,  // "Can not find the file you want to download"
    Downloaded = 71,                   // "Downloaded"
    File = 72,                         // "File"
    InQueue = 73,                      // "In queue"
    Interrupted = 74,                  // "Interrupted"
    ApproximateTimeLeft = 75,          // "Approximate time left"
    DownloadIsInterrupted = 76,        // "Download is interrupted"
    InvalidUrl = 77,                   // "Invalid URL"
    TryingToCancel = 83,               // "Trying to cancel pending download"
    UpdatingInformation = 84,          // "Updating information on download data"
    DownloadingDataRemoved = 86,       // "Downloading data removed"
    OngoingDownloadsAborted = 87,      // "Ongoing downloads aborted"
};
}

// Failures of the component's own work on a download (saving it, taking its data), in the
// numbers its messages and DownloadComplete's ErrorNumber have always used.
namespace RuntimeError {
enum : int {
    Overflow = 6,
    OutOfMemory = 7,
    FileNotFound = 53,
    FileAlreadyExists = 58,
    DiskFull = 61,
    PathFileAccess = 75,
    PathNotFound = 76,
};
}

QString runtimeErrorText(int error);

} // namespace Parlon
