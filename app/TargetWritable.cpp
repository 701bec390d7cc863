/*
 * Cuts a folder path back to its nearest existing part, probes a write there, and turns either
 * kind of file failure into a RunRefusal naming the folder first asked for.
 */
#include "app/TargetWritable.h"

#include "app/FolderChecks.h"
#include "app/RunRefusal.h"
#include "platform/DrivePath.h"
#include "platform/FileError.h"
#include "platform/WriteProbe.h"

namespace dorven::app {

void RefuseTargetNotWritable(platform::Storage& storage, const platform::DriveMap& drives, const std::string& folder) {
  try {
    // A folder still to be created is created in the nearest one that exists.
    platform::DrivePath existing = platform::DrivePath::parse(folder);
    // With only C:\A existing, C:\A\B\C loses C, then B. With no components left the loop ends and
    // the drive itself is probed.
    while (!existing.components.empty() && !FolderExistsAt(storage, drives, existing.text()))
      existing.components.pop_back();
    platform::probeWrite(storage, drives.hostPath(existing));
  } catch (const platform::IoError& error) {
    // Handlers are tried in order: an IoError gives its reason(), another FileError its what().
    throw RunRefusal("The folder " + folder + " cannot be written to (" + error.reason() +
                     "): run the conversion as administrator, or choose another folder for the converted data");
  } catch (const platform::FileError& error) {
    throw RunRefusal("The folder " + folder + " cannot be written to (" + std::string(error.what()) +
                     "): run the conversion as administrator, or choose another folder for the converted data");
  }
}

}  // namespace dorven::app
