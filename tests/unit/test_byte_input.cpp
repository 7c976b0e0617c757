// SPDX-License-Identifier: BSD-2-Clause
// aacdec's byte input over a file and over a pipe: looking ahead by small
// and then larger amounts keeps what was already buffered, and reads that
// go around the buffer continue exactly where the buffered bytes end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "../../tools/byte_input.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 60000 bytes fit in a pipe's buffer, so the pipe case needs no writer
// thread.
Bytes Pattern() {
  Bytes bytes(60000);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  }
  return bytes;
}

bool SameAt(const Bytes& pattern, size_t offset, const uint8_t* bytes,
            size_t count) {
  return offset + count <= pattern.size() &&
         std::equal(bytes, bytes + count, pattern.begin() + offset);
}

// Peeks of growing size, a plain read, a forward seek, then ByteSource
// reads of several sizes to the end: every byte in order, once.
void ReadThrough(aacdec::ByteInput* input, const Bytes& pattern) {
  const uint8_t* bytes = nullptr;
  ASSERT_EQ(input->Peek(16, &bytes), 16u);
  EXPECT_TRUE(SameAt(pattern, 0, bytes, 16));
  uint8_t head[5];
  ASSERT_EQ(input->Read(head, sizeof head), sizeof head);
  EXPECT_TRUE(SameAt(pattern, 0, head, sizeof head));
  ASSERT_EQ(input->Peek(20000, &bytes), 20000u);
  EXPECT_TRUE(SameAt(pattern, 5, bytes, 20000));
  ASSERT_TRUE(input->SeekTo(1000));
  ASSERT_EQ(input->position(), 1000u);

  Bytes out;
  const size_t capacities[] = {100, 32768, 4096, 7};
  for (size_t i = 0;; ++i) {
    uint8_t buffer[32768];
    const long got = input->ReadSome(buffer, capacities[i % 4]);
    ASSERT_GE(got, 0);
    if (got == 0) break;
    out.insert(out.end(), buffer, buffer + got);
  }
  EXPECT_FALSE(input->failed());
  EXPECT_EQ(input->position(), pattern.size());
  ASSERT_EQ(out.size(), pattern.size() - 1000);
  EXPECT_TRUE(SameAt(pattern, 1000, out.data(), out.size()));
}

TEST(ByteInput, FileReadsEveryByteOnceWhateverTheReads) {
  const Bytes pattern = Pattern();
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(pattern.data(), 1, pattern.size(), file),
            pattern.size());
  ASSERT_EQ(std::fflush(file), 0);
  const int fd = fileno(file);
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  aacdec::ByteInput input(fd, nullptr);
  EXPECT_TRUE(input.seekable());
  EXPECT_EQ(input.size(), pattern.size());
  ReadThrough(&input, pattern);
  std::fclose(file);
}

TEST(ByteInput, PipeReadsEveryByteOnceWhateverTheReads) {
  const Bytes pattern = Pattern();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], pattern.data(), pattern.size()),
            static_cast<ssize_t>(pattern.size()));
  close(fds[1]);
  aacdec::ByteInput input(fds[0], nullptr);
  EXPECT_FALSE(input.seekable());
  ReadThrough(&input, pattern);
  close(fds[0]);
}

}  // namespace
