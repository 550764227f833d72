// Every limit of the HTTP server in one place.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace http::limits {

// Largest request head (request line and header fields) accepted; beyond it 431.
inline constexpr std::size_t kHeadBytes = 16 * 1024;
// Room of the connection's read buffer while a handler reads a body: the buffer, sized
// for heads, would bring in about 2 KiB a read. Given back once the request is done.
inline constexpr std::size_t kBodyReadBytes = 64 * 1024;
// A connection whose next request head does not arrive complete within this time is
// dropped. It also bounds how long an idle keep-alive connection stays open.
inline constexpr std::chrono::seconds kHeadTimeout{120};
// A request body that makes no progress for this long ends the request.
inline constexpr std::chrono::seconds kBodyStallTimeout{120};
// A response that the client does not take within this time closes the connection.
inline constexpr std::chrono::seconds kWriteTimeout{120};
// A request body must also keep an average pace: after a grace period, at least this
// many bytes a second since it began (a phone on a poor line sends many times more). A
// client that sends a byte now and then, just inside the stall timeout, is shut out.
inline constexpr std::chrono::seconds kBodyGrace{10};
inline constexpr std::uint64_t kBodyMinBytesPerSecond = 1024;
// The time limits together, so a test can shorten them.
struct Timeouts {
    std::chrono::milliseconds head = kHeadTimeout;
    std::chrono::milliseconds body_stall = kBodyStallTimeout;
    std::chrono::milliseconds write = kWriteTimeout;
    std::chrono::milliseconds body_grace = kBodyGrace;
};

// A body up to this size is read by the connection's own I/O thread before its handler
// is given a worker thread, so a slow client holds no worker; larger bodies (uploads)
// are read by the handler as they come.
inline constexpr std::size_t kPrereadBytes = 64 * 1024;
// Requests from one client address whose handlers are reading a larger body on workers
// at the same time; one more is answered 503, so one address cannot take every worker.
inline constexpr int kBodyReadersPerAddress = 8;

// Handlers that may block (database, uploads) run on this many worker threads.
inline constexpr unsigned kWorkerThreads = 32;
// CPU time beyond which a handler run on an I/O thread counts as slow, how many slow runs
// in a row send its path to the workers (see BodylessRequests), and the most paths kept
// with slow runs; beyond that every such request goes to the workers.
inline constexpr std::chrono::microseconds kSlowInline{5000};
inline constexpr int kSlowRuns = 3;
inline constexpr std::size_t kSlowPaths = 256;
// After a response, an unread request body up to this size is read and dropped so the
// connection can be kept alive; a longer rest closes the connection instead.
inline constexpr std::size_t kDrainBytes = 256 * 1024;
// After an answer that leaves a large body unread, the connection reads and drops what
// the client still sends, for at most this long, this much, and this long between two
// pieces, before it closes: the client then gets the answer instead of a reset.
inline constexpr std::chrono::seconds kLingerTime{10};
inline constexpr std::uint64_t kLingerBytes = 64ULL * 1024 * 1024;
inline constexpr std::chrono::seconds kLingerTimeout{2};
// Size of the pieces in which a request body is handed to a handler.
inline constexpr std::size_t kBodyChunk = 64 * 1024;

// Static files up to this size are kept in memory between requests (revalidated by
// size, modification time and inode on every request); larger ones are streamed.
inline constexpr std::size_t kCachedFileBytes = 2 * 1024 * 1024;
// Total size of the in-memory file cache.
inline constexpr std::size_t kFileCacheBytes = 128 * 1024 * 1024;
// Compression: text answers from this size on are compressed when the client accepts it.
// Pages are compressed as they are made, with gzip at a fast level (a 500 KB catalogue
// page: 28 KB in about 2 ms); static files once per version of the file, as well as it
// pays (brotli preferred), or taken from a precompressed "file.br" / "file.gz" beside them.
inline constexpr std::size_t kCompressMinBytes = 1024;
inline constexpr int kPageGzipLevel = 4;
inline constexpr int kPageBrotliQuality = 4;  // for a client that takes brotli only
inline constexpr int kStaticBrotliQuality = 9;
inline constexpr int kStaticGzipLevel = 9;
// Piece size when streaming a large file.
inline constexpr std::size_t kFileChunk = 256 * 1024;

}  // namespace http::limits
