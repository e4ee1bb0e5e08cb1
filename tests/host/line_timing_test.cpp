// The line timing over a scripted byte stream: what a read asks the stream to
// wait for, where it stops collecting, how a discard ends, and how failures
// surface; and over a real pty, how a hung-up terminal ends it. The real
// streams are tested over ptys and sockets in ports_test.
#include "ports/line_timing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <deque>
#include <thread>

#include "ports/linux/fd_stream.h"
#include "printer_bytes.h"

namespace prncfg::host {
namespace {

using test::Bytes;
using Clock = ByteStream::Clock;

// Hands out scripted pieces, one per Read, and remembers until when each read
// was allowed to wait. With the script used up it has nothing, and comes back
// with it after a millisecond whatever `until` says, like a timer that ends
// early; or, when flooding, it has a fresh piece of bytes on every call.
class ScriptedStream : public ByteStream {
 public:
  struct Piece {
    Bytes bytes;
    Status status = Status::kOk;
  };

  std::deque<Piece> script;
  bool flooding = false;
  std::vector<Clock::time_point> untils;
  size_t writeRoom = SIZE_MAX;  // bytes the device takes before its buffer is full
  Status writeStatus = Status::kOk;

  Result Read(uint8_t* buffer, size_t size, Clock::time_point until) override {
    untils.push_back(until);
    Result result;
    if (script.empty()) {
      if (flooding) {
        result.count = std::min<size_t>(size, 64);
        std::fill(buffer, buffer + result.count, 0x55);
      } else if (until > Clock::now()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return result;
    }
    const Piece piece = script.front();
    script.pop_front();
    result.count = std::min(size, piece.bytes.size());
    std::copy(piece.bytes.begin(), piece.bytes.begin() + static_cast<long>(result.count), buffer);
    result.status = piece.status;
    if (piece.status != Status::kOk) result.error = "scripted failure";
    return result;
  }

  Result Write(const uint8_t*, size_t size) override {
    Result result;
    result.status = writeStatus;
    result.count = std::min(size, writeRoom);
    writeRoom -= result.count;
    return result;
  }
};

struct Line {
  explicit Line(int timeoutMs = 200) {
    auto owned = std::make_unique<ScriptedStream>();
    stream = owned.get();
    ConnectionOptions options;
    options.timeoutMs = timeoutMs;
    connection = std::make_unique<LineConnection>(std::move(owned), "COM7", options,
                                                  std::chrono::milliseconds(3));
  }
  PortStatus Read(Bytes& into, uint32_t size = 128) {
    uint8_t block[128];
    uint32_t received = 0;
    const PortStatus status = connection->Read(block, size, &received);
    into.assign(block, block + received);
    return status;
  }

  ScriptedStream* stream;
  std::unique_ptr<LineConnection> connection;
};

TEST(LineTiming, ReadStopsAtAClosingNulAndOtherwiseWaitsOnlyTheQuietGap) {
  Line line;
  line.stream->script = {{{0x37, 0x20, 0x00}}};
  Bytes got;
  ASSERT_EQ(line.Read(got), PRNCFG_PORT_OK);
  EXPECT_EQ(got, (Bytes{0x37, 0x20, 0x00}));
  EXPECT_EQ(line.stream->untils.size(), 1u) << "waited for more after the NUL";

  // Without a NUL the read asks for more, each time no longer than the gap.
  line.stream->script = {{{0x37, 0x21}}, {{0x30, 0x31}}};
  line.stream->untils.clear();
  const auto before = Clock::now();
  ASSERT_EQ(line.Read(got), PRNCFG_PORT_OK);
  EXPECT_EQ(got, (Bytes{0x37, 0x21, 0x30, 0x31}));
  ASSERT_EQ(line.stream->untils.size(), 3u);  // the first bytes, then two gaps
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_LE(line.stream->untils[i], Clock::now() + std::chrono::milliseconds(3));
    EXPECT_GE(line.stream->untils[i], before);
  }
}

TEST(LineTiming, CollectingEndsWhenTheBlockIsFull) {
  Line line;
  line.stream->flooding = true;
  Bytes got;
  ASSERT_EQ(line.Read(got, 100), PRNCFG_PORT_OK);
  EXPECT_EQ(got.size(), 100u);
}

// The wait is per exchange: a read waits for the first byte until the
// deadline, even over a stream that comes back early, and once the deadline
// has passed the library's other empty reads return at once.
TEST(LineTiming, EmptyReadsShareTheExchangesWait) {
  Line line(30);
  Bytes got;
  EXPECT_EQ(line.Read(got), PRNCFG_PORT_NO_DATA);
  const auto& untils = line.stream->untils;
  const Clock::time_point deadline = untils.front();
  EXPECT_GE(Clock::now(), deadline);
  for (const auto until : untils) EXPECT_EQ(until, deadline);
  const size_t calls = untils.size();
  EXPECT_EQ(line.Read(got), PRNCFG_PORT_NO_DATA);
  EXPECT_EQ(untils.size(), calls + 1);
  EXPECT_EQ(untils.back(), deadline);

  // Delivered bytes give the printer a whole timeout again.
  line.stream->script = {{{0x00}}};
  EXPECT_EQ(line.Read(got), PRNCFG_PORT_OK);
  EXPECT_EQ(line.Read(got), PRNCFG_PORT_NO_DATA);
  EXPECT_GT(untils.back(), deadline);
}

TEST(LineTiming, BytesBeforeAHangUpAreDeliveredAndTheNextReadFails) {
  Line line;
  line.stream->script = {{{0x37, 0x21}}, {{}, ByteStream::Status::kPeerClosed}};
  Bytes got;
  EXPECT_EQ(line.Read(got), PRNCFG_PORT_OK);
  EXPECT_EQ(got, (Bytes{0x37, 0x21}));
  EXPECT_TRUE(line.connection->IsOpen());
  EXPECT_EQ(line.Read(got), PRNCFG_PORT_IO_ERROR);
  EXPECT_FALSE(line.connection->IsOpen());
  EXPECT_NE(line.connection->FailureReason().find("closed while reading from COM7"),
            std::string::npos)
      << line.connection->FailureReason();
  EXPECT_EQ(line.Read(got), PRNCFG_PORT_NOT_OPEN);
}

TEST(LineTiming, DiscardDropsStaleBytesWithoutWaiting) {
  Line line;
  line.stream->script = {{{0x37, 0x20}}, {{0x00}}};
  line.connection->DiscardInput();
  EXPECT_TRUE(line.connection->IsOpen());
  ASSERT_EQ(line.stream->untils.size(), 3u);  // two stale pieces, then nothing
  for (const auto until : line.stream->untils) EXPECT_LE(until, Clock::now());
}

// A stream turns the discard's "no waiting" (time_point::min()) into its own
// wait through TimeLeft: a subtraction that overflowed made it a long one.
TEST(LineTiming, TimeLeftIsZeroForEveryTimeAlreadyPast) {
  const Clock::time_point now = Clock::now();
  for (const Clock::time_point until :
       {Clock::time_point::min(), Clock::time_point(), now - std::chrono::hours(1), now}) {
    EXPECT_EQ(TimeLeft(until, now), Clock::duration::zero());
  }
  EXPECT_EQ(TimeLeft(now + std::chrono::milliseconds(7), now), std::chrono::milliseconds(7));
  EXPECT_GT(TimeLeft(Clock::time_point::max(), now), std::chrono::hours(24 * 365));
}

TEST(LineTiming, DiscardGivesUpOnADeviceThatNeverStopsSending) {
  Line line(50);
  line.stream->flooding = true;
  line.connection->DiscardInput();
  EXPECT_FALSE(line.connection->IsOpen());
  EXPECT_NE(line.connection->FailureReason().find("COM7 kept sending bytes"), std::string::npos)
      << line.connection->FailureReason();
  uint32_t written = 0;
  const uint8_t request[] = {0x1D};
  EXPECT_EQ(line.connection->Write(request, 1, &written), PRNCFG_PORT_NOT_OPEN);
}

TEST(LineTiming, AFullBufferIsBusyWithWhatItTook) {
  Line line;
  line.stream->writeRoom = 3;
  const uint8_t request[7] = {};
  uint32_t written = 0;
  EXPECT_EQ(line.connection->Write(request, 7, &written), PRNCFG_PORT_BUSY);
  EXPECT_EQ(written, 3u);
  line.stream->writeStatus = ByteStream::Status::kPeerClosed;
  EXPECT_EQ(line.connection->Write(request, 7, &written), PRNCFG_PORT_IO_ERROR);
  EXPECT_FALSE(line.connection->IsOpen());
}

// A line at a given speed whose sender hands out the pieces of one reply,
// each a given number of character times after the previous one. It decides
// against the time the read allows (`until`) instead of sleeping: a piece
// that would arrive after it is not delivered to that read, as on a real line,
// and the test does not depend on how the machine schedules threads.
class PacedStream : public ByteStream {
 public:
  struct Piece {
    double afterCharacters;
    Bytes bytes;
  };
  PacedStream(uint32_t baud, std::deque<Piece> pieces) : baud_(baud), pieces_(std::move(pieces)) {}

  Result Read(uint8_t* buffer, size_t size, Clock::time_point until) override {
    Result result;
    if (pieces_.empty()) return result;
    const auto delay = std::chrono::duration_cast<Clock::duration>(CharacterTime(baud_) *
                                                                   pieces_.front().afterCharacters);
    if (lastSent_ + delay > until && lastSent_ != Clock::time_point()) return result;
    const Bytes& bytes = pieces_.front().bytes;
    result.count = std::min(size, bytes.size());
    std::copy(bytes.begin(), bytes.begin() + static_cast<long>(result.count), buffer);
    pieces_.pop_front();
    lastSent_ = Clock::now();
    return result;
  }
  Result Write(const uint8_t*, size_t size) override {
    Result result;
    result.count = size;
    return result;
  }

 private:
  uint32_t baud_;
  std::deque<Piece> pieces_;
  Clock::time_point lastSent_;
};

// The quiet gap is one and a half character times at the line's speed: a
// sender that pauses a character time between pieces is still sending one
// reply, one that pauses two has ended it.
TEST(LineTiming, TheQuietGapIsOneAndAHalfCharacterTimes) {
  struct GapCase {
    double gapCharacters;
    bool readWhole;
  };
  constexpr GapCase kGaps[] = {{1.0, true}, {1.4, true}, {1.6, false}, {2.0, false}};
  const Bytes head = {0x37, 0x21, 0x30, 0x30}, middle = {0x30, 0x30, 0x30, 0x30},
              tail = {0x30, 0x30, 0x00};
  // At 1200 baud a character takes 8.3 ms, well above the gap's 1 ms floor.
  const uint32_t baud = 1200;
  for (const GapCase& c : kGaps) {
    SCOPED_TRACE(c.gapCharacters);
    ConnectionOptions options;
    options.timeoutMs = 500;
    LineConnection connection(std::make_unique<PacedStream>(
                                  baud, std::deque<PacedStream::Piece>{{0, head},
                                                                       {c.gapCharacters, middle},
                                                                       {c.gapCharacters, tail}}),
                              "ttyS0", options, QuietGapAt(baud));
    uint8_t block[128];
    uint32_t received = 0;
    ASSERT_EQ(connection.Read(block, sizeof block, &received), PRNCFG_PORT_OK);
    const Bytes got(block, block + received);
    EXPECT_EQ(got, c.readWhole ? test::SwitchReply("00000000") : head);
  }
}

// On a pty whose terminal side has been closed, the other side's reads fail
// with EIO: the peer is gone, and the connection closes at once instead of
// reporting a failure it could retry.
TEST(LineTiming, EioFromAHungUpTerminalIsThePeerGone) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  ::close(slave);
  ConnectionOptions options;
  options.timeoutMs = 5000;
  LineConnection connection(std::make_unique<FdStream>(master, FdKind::kTerminal), "/dev/ptmx",
                            options, QuietGapAt(9600));
  uint8_t block[16];
  uint32_t received = 0;
  const auto start = Clock::now();
  EXPECT_EQ(connection.Read(block, sizeof block, &received), PRNCFG_PORT_IO_ERROR);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "waited out the timeout";
  EXPECT_FALSE(connection.IsOpen());
  EXPECT_NE(connection.FailureReason().find("closed while reading from /dev/ptmx"),
            std::string::npos)
      << connection.FailureReason();
  EXPECT_NE(connection.FailureReason().find("Input/output error"), std::string::npos)
      << connection.FailureReason();
}

}  // namespace
}  // namespace prncfg::host
