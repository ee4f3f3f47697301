// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of a monitor cycle: the least a program can do for the same job. It opens the
// files of one cycle once, then every interval reads each of them with one pread, takes
// the first number of each, and writes one 18-byte value frame to the display (the CPU
// temperature in Celsius, from the first file, in m°C). No sensor discovery, no settings, no second thread: what is left is the
// kernel's cost of the reads, the write and the wake-up, which no implementation avoids.
// Usage: cycle_floor --port PATH [--interval-ms N] FILE...   (runs until SIGINT/SIGTERM)
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { kMaxFiles = 64, kFrameSize = 18 };

static volatile sig_atomic_t gStop = 0;

static void OnStop(int signal) {
  (void)signal;
  gStop = 1;
}

int main(int argc, char** argv) {
  const char* port = NULL;
  long intervalMs = 1000;
  int files[kMaxFiles];
  int fileCount = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      port = argv[++i];
    } else if (strcmp(argv[i], "--interval-ms") == 0 && i + 1 < argc) {
      intervalMs = strtol(argv[++i], NULL, 10);
    } else if (fileCount < kMaxFiles) {
      files[fileCount] = open(argv[i], O_RDONLY | O_CLOEXEC);
      if (files[fileCount] < 0) {
        fprintf(stderr, "cycle_floor: %s: %s\n", argv[i], strerror(errno));
        return 1;
      }
      ++fileCount;
    }
  }
  if (port == NULL || intervalMs <= 0) {
    fputs("usage: cycle_floor --port PATH [--interval-ms N] FILE...\n", stderr);
    return 2;
  }
  const int display = open(port, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (display < 0) {
    fprintf(stderr, "cycle_floor: %s: %s\n", port, strerror(errno));
    return 1;
  }
  struct sigaction stop;
  memset(&stop, 0, sizeof stop);
  stop.sa_handler = OnStop;
  sigaction(SIGINT, &stop, NULL);
  sigaction(SIGTERM, &stop, NULL);

  const struct timespec pause = {intervalMs / 1000, (intervalMs % 1000) * 1000000L};
  while (!gStop) {
    long long celsius = 0;
    for (int i = 0; i < fileCount; ++i) {
      char text[4096];
      const ssize_t got = pread(files[i], text, sizeof text - 1, 0);
      if (got <= 0) continue;
      text[got] = '\0';
      // /proc/stat's first number follows "cpu "; a sysfs value starts the file.
      const char* digits = text + strcspn(text, "0123456789");
      const long long value = strtoll(digits, NULL, 10);
      if (i == 0) celsius = value / 1000;
    }
    unsigned char frame[kFrameSize] = {0xC5, 0x02, 0x01};
    const unsigned value = (unsigned)celsius & 0xFFFFu;
    frame[5] = (unsigned char)(value >> 8);
    frame[6] = (unsigned char)(value & 0xFFu);
    frame[9] = 2;
    frame[16] = 0x01;
    unsigned checksum = 0;
    for (int i = 0; i < kFrameSize - 1; ++i) checksum += frame[i];
    frame[17] = (unsigned char)(checksum & 0xFFu);
    if (write(display, frame, sizeof frame) != (ssize_t)sizeof frame && errno != EINTR) return 1;
    nanosleep(&pause, NULL);
  }
  return 0;
}
