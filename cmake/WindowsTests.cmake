# The Windows build's tests run under Wine, in a Wine prefix of the build's
# own (scripts/build-windows initialises it once).
find_program(DORVEN_WINE wine REQUIRED)
set(DORVEN_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${DORVEN_WINEPREFIX} WINEDEBUG=-all ${DORVEN_WINE})

add_compile_definitions(_WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)

# Test files not built for Windows, each for the reason beside it.
set(DORVEN_LINUX_ONLY_TESTS
  # pxlib, the independent Paradox reader and writer they compare against, is
  # a Linux library.
  "/engine/BlobPadding_test\\.cpp$"
  "/engine/Restructure_test\\.cpp$"
  "/sample/SampleFolder_test\\.cpp$"
  "/templates/EmptyFiles_test\\.cpp$"
  "/ui/cli/PxlibFolder_test\\.cpp$"
  # strace injects the faults and kills, setpriv drops root's rights.
  "/ui/cli/CrashSurvival_test\\.cpp$"
  "/ui/cli/FaultSurvival_test\\.cpp$"
  "/ui/cli/LeftoverSurvival_test\\.cpp$"
  # Runs the program through the POSIX shell and reads its status with <sys/wait.h>.
  "/ui/cli/DumpCommand_test\\.cpp$"
  # Each makes POSIX entries or takes POSIX locks: symbolic links (the
  # Windows build's library makes none), permission bits set with chmod, a
  # bind mount as a second path (platform/testing/SecondPath.h), fcntl record
  # locks and a forked process holding a lock (platform/testing/LockHolder.h).
  # Windows halves of those two helpers are still to be written.
  "/app/TargetFolder_test\\.cpp$"
  "/ui/cli/OldFolderEntries_test\\.cpp$"
  "/platform/FolderIdentity_test\\.cpp$"
  "/app/FolderChoice_test\\.cpp$"
  "/ui/cli/ConvertCommand_test\\.cpp$"
  "/platform/FolderLock_test\\.cpp$"
  "/platform/RecordLockProbe_test\\.cpp$"
  "/app/RunLock_test\\.cpp$"
  "/ui/cli/FolderInUseSurvival_test\\.cpp$"
)
