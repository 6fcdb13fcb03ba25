/*
 * MacroFunction — small functions for the macros of a host program.
 *
 * This header is the library's manual. A host program loads the library
 * ("libMacroFunction.so.1" on Linux, "MacroFunction.dll" on 32-bit Windows),
 * resolves the exports below by their plain names and calls them from its
 * macro interpreter.
 * The people who write those macros have a reference of their own, with
 * worked examples: docs/ in the sources, installed as HTML
 * (share/doc/macrofunction/html, doc/html in the Windows bundle) and man
 * pages (macrofunction(7), one page per export in section 3).
 *
 * Conventions
 * -----------
 * - Every export is a plain C function (undecorated name, cdecl on 32-bit
 *   Windows). Integers are 32-bit two's-complement patterns unless a comment
 *   narrows an argument to its low 8 or 16 bits; the bits above are then
 *   ignored (a length narrowed to 16 bits reads 65536 as 0 and -1 as 65535).
 * - Buffers belong to the caller. A function that reads a buffer is given its
 *   length; a function that fills one is not told its size: give it the room
 *   its comment asks for. No NUL is added to bytes copied out of devices,
 *   sockets or files.
 * - Arguments are trusted: pointers are tested for null only where a comment
 *   says so, and lengths are never compared with buffer sizes.
 * - Failures are reported by results alone. Nothing is logged or stored,
 *   and no exception leaves an export: one raised within (no memory, a
 *   port object that throws) gives the export's failure result, and an
 *   export without a result then leaves undone what it had not done yet.
 *   On Windows the DLL carries its own C++ runtime, through whose frames
 *   an exception of the host's cannot unwind: there a port object must not
 *   throw.
 * - The header compiles as C (C99 on) and as C++ (C++98 on); only C++ sees
 *   the MacroFunction class. Each export has a pointer type MF_<name>_FN
 *   for hosts that resolve the exports by name (at the end).
 *
 * Results that mean failure (several are also ordinary results)
 * --------------------------------------------------------------
 *   null buffer                      0    ADDSUM XORSUM CRC ASCII2DEC
 *   null buffer                     -1    ASCII2HEX (0xFFFF)
 *   null buffer or negative length  0.0   ASCII2FLOAT
 *   bit number above 32              0    GETBIT SETBIT INVBIT
 *   portIndex neither 0 nor 1       -1    comByteAvailable getFromCom
 *   selected serial port is null    -2    comByteAvailable getFromCom
 *   (or the host's Qt 4 conventions cannot be told, on Windows)
 *   bad portIndex or null port       0    sendToCom
 *   (or the host's Qt 4 conventions cannot be told, on Windows)
 *   no client socket yet            -1    CountsEthernet readEthernet
 *   no client socket yet             0    ClearEthernet writeEthernet
 *   connection not made in 100 ms    0    InitEthernet
 *   mailbox not answered in time     0    ServerwriteEthernet ServerreadEthernet
 *                                         ServerCountsEthernet ServerClearEthernet
 *   "tcpwrite" cannot be created,   -1    ServerwriteEthernet
 *   or takes fewer bytes than given
 *   "tcpread" cannot be opened       0    ServerreadEthernet
 *   clock not set                    0    SETSYSTIME
 *
 * Threads
 * -------
 * Each export runs on the calling thread and never waits for another
 * thread. Value and time functions may run on any number of threads at
 * once. Calls of the client-socket group (InitEthernet ... CountsEthernet)
 * must not overlap one another, nor may calls of the mailbox group
 * (Server...Ethernet). Concurrent use of one serial port is serialised by
 * the port object and its owner.
 * The library starts threads for its client connection only, and never
 * runs anything on the host's threads between calls:
 * - one courier thread, started by the first writeEthernet whose bytes the
 *   system does not take at once or by the first InitEthernet that
 *   replaces a connected socket; it sends what is left to send and
 *   finishes replaced connections, sleeping in the system's poll (select
 *   on Windows) while there is nothing to do, and lives until the process
 *   ends;
 * - one thread for each host name that InitEthernet looks up, at most 4
 *   alive at once; each ends when the system's lookup does.
 * The courier and the client calls share a lock that either holds only
 * while it copies bytes or hands a bounded amount to sends that do not
 * block. Both kinds of thread start with every signal blocked: a signal
 * meant for the host goes to one of the host's threads.
 *
 * Fork
 * ----
 * The lock is taken around a fork, so a child never finds it held. The
 * child starts as after load with the current connection: no courier (one
 * starts when the child needs it), none of the backlog and none of the
 * replaced connections (the parent's to send and finish). The socket is the
 * parent's too: what either process writes goes out in between the other's
 * bytes, and either takes what arrives. A child may use the connection when
 * the parent no longer does, or replace it with InitEthernet: in the child
 * that sends what the child wrote on it and then only closes the child's
 * descriptor, leaving the parent's connection as it was. Lookup threads do
 * not come along either.
 *
 * Unloading
 * ---------
 * The first InitEthernet makes the library permanent for the process
 * (dlopen with RTLD_NODELETE on itself; GetModuleHandleEx with
 * GET_MODULE_HANDLE_EX_FLAG_PIN on Windows): a later dlclose or FreeLibrary
 * leaves it loaded, since its connection and threads outlive the calls. A
 * library that never connected unloads as usual.
 *
 * What a host must provide
 * ------------------------
 * 1. Call the exports by name as declared here; the client-socket exports one
 *    at a time, and likewise the mailbox exports.
 * 2. Serial ports: pointers to its own QextSerialPort objects (see
 *    QextSerialPort.h), created, opened and configured by the host. The
 *    port classes are laid out as qextserialport 1.1's: a host built with
 *    that release's own classes passes its ports as they are; a host on
 *    another release must check that its QextSerialBase declares the same
 *    virtual functions in the same order, or derive from QextSerialPort.h.
 * 3. A state record holding the mailbox words at the offsets given with the
 *    mailbox exports, readable and writable for the whole call.
 * 4. A thread of its own that answers the mailbox words, other than the
 *    threads that run the macros: a mailbox export blocks its caller while
 *    it waits for the answer, so the answer cannot come from that thread.
 * 5. Nothing for the client connection: it needs no Qt application object
 *    and no event loop.
 *
 * Windows hosts
 * -------------
 * MacroFunction.dll is built against Qt 4.8. One DLL serves hosts whose Qt
 * 4 and port classes were built with either MinGW C++ convention: GCC 4.7
 * and later (member functions thiscall) and GCC 3.4 to 4.6 (this the first
 * stack argument, the caller popping). The exports are cdecl in both; the
 * only C++ calls into the host are the serial exports' calls on its ports,
 * which the DLL makes in the convention it reads, once per process before
 * its first call on a port, from the machine code of the QtCore4.dll its
 * imports bound to (and of the port's own bytesAvailable() where that shows
 * it). It cannot tell when that evidence is missing or conflicting, when a
 * second Qt 4 core is loaded in the process (a debug host's QtCored4.dll
 * beside a QtCore4.dll found on the path), or when the module holding the
 * port's code takes its Qt from another core. Then the serial exports
 * call nothing on any port for the rest of the process and give their
 * missing-port results: -2 from comByteAvailable and getFromCom, 0 from
 * sendToCom, nothing done by comClear. The mfabi tool shows what the DLL
 * finds in a host's QtCore4.dll. The Windows bundle's README-Windows.txt
 * says what the DLL imports and the oldest Windows it runs on.
 */
#ifndef MACROFUNCTION_H
#define MACROFUNCTION_H

#include <stdint.h>

#if defined(_WIN32)
#  define MF_CALL __cdecl
#  if defined(MF_BUILDING_LIBRARY)
#    define MF_EXPORT __declspec(dllexport)
#  else
#    define MF_EXPORT __declspec(dllimport)
#  endif
#else
#  define MF_CALL
#  define MF_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus

/* The host's serial-port class; its full contract is in QextSerialPort.h. */
class QextSerialPort;

/*
 * The one exported class: no base, no data, no virtual functions, an empty
 * default constructor. No export takes or returns one. Its two constructor
 * entries (complete-object and base-object) are exported under the
 * compiler's mangled names; on 32-bit Windows they use the thiscall
 * convention (object pointer in ECX) and carry GCC's names
 * (_ZN13MacroFunctionC1Ev, _ZN13MacroFunctionC2Ev): a MinGW host links them
 * through the import library, any other resolves them by name if at all.
 */
class MF_EXPORT MacroFunction {
public:
    MacroFunction();
};

extern "C" {

#else

/* C passes ports on and never looks inside: an incomplete type does. */
typedef struct QextSerialPort QextSerialPort;

#endif /* __cplusplus */

/* ---- Word, byte and bit operations ------------------------------------- */

/* The value shifted up one byte with its byte 1 copied into byte 0: the low
 * 16 bits are the word with its bytes exchanged, bits 16..31 hold bits 8..23
 * of the value (0x1234 gives 0x00123412). */
MF_EXPORT int32_t MF_CALL SWAPB(int32_t value);

/* The two 16-bit halves exchanged (a rotation by 16). */
MF_EXPORT int32_t MF_CALL SWAPW(int32_t value);

/* Bits 8..15, unsigned: 0..255 (the upper byte of the low word). */
MF_EXPORT int32_t MF_CALL HIByte(int32_t value);

/* Bits 0..7, unsigned: 0..255. */
MF_EXPORT int32_t MF_CALL LOByte(int32_t value);

/* Bits 16..31 as a signed number: -32768..32767 (-1 gives -1). */
MF_EXPORT int32_t MF_CALL HIWord(int32_t value);

/* Bits 0..15, unsigned: 0..65535 (-1 gives 65535). */
MF_EXPORT int32_t MF_CALL LOWord(int32_t value);

/*
 * The bit functions read the low 16 bits of bitNumber as unsigned (65541 is
 * bit 5, -1 is 65535). A bit number above 32 is refused with 0. Bit number 32
 * is accepted and selects bit 0, as the shift takes the number modulo 32.
 *
 * GETBIT and INVBIT first reduce the value to a word: a value below -32767 or
 * above 32768 is replaced by its low 16 bits read as unsigned; -32767..32768
 * is used unchanged (negative ones keep their full pattern).
 */

/* Bit bitNumber of the reduced value: 0 or 1; 0 when refused. */
MF_EXPORT int32_t MF_CALL GETBIT(int32_t value, int32_t bitNumber);

/* The value (not reduced) with bit bitNumber set when bit 0 of newBit is 1,
 * cleared otherwise; 0 when refused, and 0 for the values 2147483647 and
 * -2147483648 whatever the other arguments. */
MF_EXPORT int32_t MF_CALL SETBIT(int32_t value, int32_t bitNumber, int32_t newBit);

/* The reduced value with bit bitNumber inverted; 0 when refused. */
MF_EXPORT int32_t MF_CALL INVBIT(int32_t value, int32_t bitNumber);

/* ---- Number and text conversions --------------------------------------- */

/* The number the four 4-bit digits of the low 16 bits spell, 0..16665
 * (digits 10..15 count with their own value: 0xFFFF gives 16665). */
MF_EXPORT int32_t MF_CALL BCD2BIN(int32_t value);

/* Packed BCD of the low 16 bits read as signed, up to five digits
 * (32767 gives 0x32767); a negative number gives the negated BCD of its
 * magnitude (-1234 gives -0x1234); -32768 gives -1. */
MF_EXPORT int32_t MF_CALL BIN2BCD(int32_t value);

/*
 * Reads count hexadecimal digits (low 8 bits of count, signed) and replaces
 * each digit character in the text by its value 0..15; other characters stay
 * and their code, sign-extended from 8 bits, is ORed in place of a digit.
 * Result: the low 16 bits of the number (the last four digits), as a signed
 * 16-bit integer; -1 (0xFFFF) for a null text or a count above 16, 0 for a
 * count of 0 or less (the text is then untouched). The result is 16 bits
 * wide; a caller that reads the whole 32-bit result register finds them
 * widened with their sign (0xFFFF as -1).
 */
MF_EXPORT int16_t MF_CALL ASCII2HEX(uint8_t *text, int32_t count);

/* Writes the low 16 bits of value as lower-case hexadecimal ("%x") and a NUL.
 * Needs 5 bytes. Result: characters written without the NUL, 1..4. */
MF_EXPORT int32_t MF_CALL HEX2ASCII(uint8_t *output, int32_t value);

/*
 * Reads count characters (low 8 bits of count, signed) as decimal digits,
 * replacing each by its code minus 48 (every character, digit or not). Each
 * term digit * 10^place that falls outside -32768..32767 counts as -32768.
 * Exact for texts up to "39999". Result: the 32-bit sum; 0 for a null text
 * or a count of 0 or less (the text is then untouched).
 */
MF_EXPORT int32_t MF_CALL ASCII2DEC(uint8_t *text, int32_t count);

/*
 * Writes the low 16 bits of value, unsigned, in decimal with printf's
 * "%<width>d" and a NUL: right-aligned in width characters for 1..32,
 * left-aligned in -width for -32..-1, the digits alone for 0. A width above
 * 32 is used as 32 and one below -32 as -32, so the text never needs more
 * than 33 bytes. Needs 33 bytes.
 */
MF_EXPORT void MF_CALL DEC2ASCII(uint8_t *output, int32_t value, int32_t width);

/*
 * Reads count characters as an optional sign, digits and points; the digits
 * form one integer divided by ten once for each digit after the last point
 * ("1.2.3" gives 12.3). Any other character gives 0.0. Computed exactly in
 * integers and rounded once to the nearest float, ties to even, so one text
 * gives one float on every platform, whatever the caller's floating-point
 * control word; a value beyond float range gives infinity. A text whose
 * digits, read as one integer, have more than 4932 significant digits gives
 * infinity with its sign, even when its points would bring the value back
 * into range. Result: 0.0 for a null text or a count of 0 or less; a lone
 * sign gives a signed zero.
 */
MF_EXPORT float MF_CALL ASCII2FLOAT(const uint8_t *text, int32_t count);

/* Writes value with printf's "%f" (six decimals) and a NUL. Needs 48 bytes.
 * The decimals follow a point whatever the C locale's radix character.
 * Result: characters written without the NUL, at most 47 for a finite value;
 * infinities and NaN give the C library's "%f" text ("inf", "-nan", ...). */
MF_EXPORT int32_t MF_CALL FLOAT2ASCII(uint8_t *output, float value);

/* ---- Checksums --------------------------------------------------------- */
/* length: low 16 bits, unsigned (65536 reads as 0, -1 as 65535). */

/* Sum of the bytes, 0..16711425; 0 for a null buffer or length 0. */
MF_EXPORT int32_t MF_CALL ADDSUM(const uint8_t *buffer, int32_t length);

/* Exclusive-or of the bytes, 0..255; 0 for a null buffer or length 0. */
MF_EXPORT int32_t MF_CALL XORSUM(const uint8_t *buffer, int32_t length);

/* CRC-16/MODBUS as a signed 16-bit number widened to 32 bits (0xCDC5 comes
 * back as -12859); 0 for a null buffer whatever the length (length 0
 * included), -1 (0xFFFF) for length 0 of a buffer. A frame carries the low
 * byte first: LOByte(crc), then HIByte(crc). */
MF_EXPORT int32_t MF_CALL CRC(const uint8_t *buffer, int32_t length);

/* ---- Date, time and delay ---------------------------------------------- */
/* Time stamps are unsigned seconds since 1970-01-01 00:00:00 UTC; calendar
 * fields are local time: year, month 1..12, day, hour, minute, second.
 * On Linux the zone is that of TZ or /etc/localtime as the C library's
 * localtime_r reads it (the zone database's rules, also after 2037), read
 * by the library itself: zone files with leap seconds too (right/UTC shows
 * stamp 78796800 as 1972-06-30 23:59:60), and a file the C library would
 * not read gives what a missing file gives (TZ read as a POSIX TZ string,
 * UTC for a path). So do the few files whose reading by the C library
 * depends on more than the file: one whose closing rule line names summer
 * time without rules or stops after a comma (the C library's answer then
 * changes with the calls made before), one whose rule names a month
 * outside 1..12 (read past the end of its month table), one without
 * types, one whose offsets less its leap-second counts pass 32 bits
 * (68 years), and one of 64 MiB or more. A new TZ counts from the next
 * call, a new /etc/localtime or a new file at the path TZ names within a
 * second. A zone file rewritten in place leaves the zone as it was while
 * the file does not parse, for at most a second; after that it reads as a
 * file the C library would not read, until it parses.
 * On Windows the zone is the system's, with the rules its zone data gives
 * each year (through the functions Vista brought where they exist,
 * GetTimeZoneInformation on XP); a year before its first dynamic daylight-saving entry takes
 * that entry's rules, and a zone without entries has its present rules in
 * every year (on XP, without per-year data, every zone). So older history
 * that the zone database knows is not known there: United States summer
 * time before 1987, Germany's none before 1980 and its September ends
 * before 1996. A change the zone data gives as a fixed date (rather than
 * a weekday of a month) falls on that month and day in every year its
 * rules hold for: the entry's own year, the years before the first entry
 * and after the last for those two entries, and every year for a zone
 * without entries (29 February: 1 March in common years). A change at a
 * time with milliseconds takes effect at the first whole second at or
 * after it. With "adjust for daylight saving time automatically"
 * switched off there is no summer time in any year. A change of the
 * system's zone counts within a second. A TZ in a Windows environment has
 * no say.
 * Each call reads the zone once and answers from that reading, whatever
 * another thread or process changes meanwhile (on Linux except for a POSIX
 * TZ string with a summer name but no rules, such as "AAA5BBB", while the
 * zone directory has a posixrules file, and one whose rule names a month
 * outside 1..12: those go to the C library, whose zone another thread's
 * tzset can change between two readings of one call). No time function
 * takes a lock or waits for another thread on the way (those zones of the
 * C library's excepted; a fork waits for another thread's reading of
 * those zones to end, so that the child finds the C library free). Every
 * pointer must point to a writable 32-bit integer; none is tested for null.
 * When memory runs out while the zone is read, no exception leaves these
 * calls: GetTime and GETSYSTIME leave the six fields as they were, MakeTime
 * gives 4294967295 and SETSYSTIME 0. */

/* Splits a stamp into local calendar fields through six int pointers. Every
 * stamp converts: 0 is 1970-01-01 00:00:00 UTC (31 December 1969 west of
 * UTC), 4294967295 is 2106-02-07 06:28:15 UTC. */
MF_EXPORT void MF_CALL GetTime(uint32_t stamp, int32_t *year, int32_t *month, int32_t *day,
                               int32_t *hour, int32_t *minute, int32_t *second);

/* The stamp of local calendar fields; 4294967295 for a date that does not
 * exist and for a moment outside 1970-01-01 00:00:00 .. 2106-02-07 06:28:14
 * UTC. A valid date with an invalid time of day gives that date's midnight.
 * The year is taken as given (17 is the year 17, out of range). A local time
 * the clock skips (daylight-saving time begins) gives 4294967295; one it
 * shows twice gives the first of its moments, whatever the zone's offsets.
 * A leap second, which GetTime shows as second 60, is no time of day here:
 * second 60 gives the date's midnight as any invalid time does. */
MF_EXPORT uint32_t MF_CALL MakeTime(int32_t year, int32_t month, int32_t day,
                                    int32_t hour, int32_t minute, int32_t second);

/* The stamp of the present second (cut, never rounded up). */
MF_EXPORT uint32_t MF_CALL CurrentTime(void);

/* The present local date and time, all six fields from one reading. */
MF_EXPORT void MF_CALL GETSYSTIME(int32_t *year, int32_t *month, int32_t *day,
                                  int32_t *hour, int32_t *minute, int32_t *second);

/* Sets the system clock from local fields (low 16 bits of each), with
 * milliseconds 0. Result: nonzero when set, 0 when the fields name no valid
 * moment or the process may not set the clock. Refused, clock untouched:
 * year outside 1601..30827, month outside 1..12, a day the month does not
 * have, hour above 23, minute or second above 59. On Linux also a skipped
 * local time, and a time shown twice sets its first moment; the process
 * needs CAP_SYS_TIME, and the kernel refuses moments before 1970 and after
 * about 2232. On Windows the fields go unchecked to SetLocalTime (weekday
 * 0), which judges them and the skipped and repeated times itself; the
 * process needs the system-time privilege. */
MF_EXPORT int32_t MF_CALL SETSYSTIME(int32_t year, int32_t month, int32_t day,
                                     int32_t hour, int32_t minute, int32_t second);

/* Suspends the calling thread for milliseconds (unsigned), the full time even
 * when signals arrive meanwhile; 0 yields the processor and returns. Every
 * value is a finite pause: 4294967295 (-1) waits about 49.7 days, never
 * forever. Holds no lock. On Windows it sleeps with Sleep, at the system
 * timer's granularity. */
MF_EXPORT void MF_CALL DELAY(uint32_t milliseconds);

/* ---- Serial ports ------------------------------------------------------ */
/* The ports are the host's own objects, as QextSerialPort.h describes them,
 * borrowed for the call. portIndex 0 selects firstPort, 1 selects
 * secondPort; any other index is bad (judged first), a selected null
 * pointer is a missing port. The other pointer is never touched and may be
 * null or stale. Nothing is buffered or kept between calls. On Windows a
 * port is also treated as missing, and never called, when the C++
 * conventions of the host's Qt 4 cannot be told (see "Windows hosts"). */

/* Bytes waiting on the port: the low 32 bits, signed, of its non-const
 * bytesAvailable(); 0 when those bits are all set (it cannot tell) or the
 * port is not open; -1 bad index, -2 missing port. */
MF_EXPORT int32_t MF_CALL comByteAvailable(QextSerialPort *firstPort, QextSerialPort *secondPort,
                                           int32_t portIndex);

/* Hands length bytes of data to the port in one QIODevice::write (of none
 * for length 0 or less; data must hold length bytes), or none when the port
 * is not open for writing. Result: 1 once handed over, also when the port
 * is not open or takes fewer (the write result is not examined); 0 for a
 * bad index or a missing port. */
MF_EXPORT int32_t MF_CALL sendToCom(QextSerialPort *firstPort, QextSerialPort *secondPort,
                                    int32_t portIndex, const uint8_t *data, int32_t length);

/* Copies the bytes the port delivers now, at most 65535 per call, into
 * destination from its first byte; any more stay in the port for the next
 * call. No NUL is added and nothing past the stored bytes is written. Give
 * it 65535 bytes of room: bytes may arrive between a comByteAvailable and
 * this call. Result: bytes stored (0 when nothing waits or the port is not
 * open for reading: destination untouched); -1 bad index, -2 missing
 * port. */
MF_EXPORT int32_t MF_CALL getFromCom(QextSerialPort *firstPort, QextSerialPort *secondPort,
                                     int32_t portIndex, uint8_t *destination);

/* Reads and drops every byte the port delivers now (QIODevice::read into
 * room of the library's own, until a read gives 0 or -1); nothing is done
 * for a bad index, a missing port or a port not open for reading. */
MF_EXPORT void MF_CALL comClear(QextSerialPort *firstPort, QextSerialPort *secondPort,
                                int32_t portIndex);

/* ---- TCP client connection --------------------------------------------- */
/*
 * One connection of the library's own, on the system's own sockets (not a
 * QTcpSocket). Until the first InitEthernet there is no socket. These five
 * calls must not overlap one another; they may come from any thread, with
 * or without a Qt application object or a running event loop, and each
 * acts on the connection from the calling thread at once. Received bytes
 * wait in the system's receive buffer until a call takes them. Bytes that
 * the system does not take at once wait in the library, at most 16 MiB
 * (16777216 bytes) for the current and the replaced connections together
 * (beyond it only the rest of a write the system had begun to take), and
 * the courier thread sends them as the peer takes them. Each write goes
 * out at once (no Nagle delay), and no child process the host starts
 * inherits the library's sockets (close-on-exec; on Windows not inheritable
 * from creation, or cleared right after it where Windows before 7 SP1
 * refuses that).
 */

/* Opens a new connection to host (NUL-terminated name or address) and port
 * (low 16 bits), waiting at most 100 ms in all: a name's lookup counts
 * within that wait (a resolver that does not answer in time makes the
 * result 0, and its lookup thread ends when the system's lookup does; with
 * 4 lookups still under way a further name waits for one of them within the
 * 100 ms, and 0 is also the result when no thread can be made), and its
 * addresses are tried in order, each one not yet tried getting an equal
 * share of the time left before the next is tried beside it (a refused one
 * makes way at once). A null host gives 0. On Windows a failed start of
 * Winsock is tried again at the next call. The socket it replaces is handed to the
 * courier thread and nobody waits for it: it sends what writeEthernet
 * accepted, then the end (at once when all is with the system), drops what
 * its peer still sends, and closes once the peer has ended its side too,
 * so that the old peer gets every byte and then the end. A peer that has
 * taken nothing for 10 s is reset; one that has not ended its side 10 s
 * after our end is closed. At most 32 replaced sockets are alive at once:
 * the InitEthernet that would make a 33rd gives the oldest up so itself. A
 * socket whose bytes cannot all be delivered (given up, or no courier
 * thread can be made) ends with a reset, never with a plain end. Result: 1
 * when connected, 0 otherwise (the unconnected socket becomes the current
 * one; 0 also when no memory is left for a socket, which then leaves the
 * current one in place). */
MF_EXPORT int32_t MF_CALL InitEthernet(const char *host, int32_t port);

/* Sends length bytes of data (none for 0 or less): what the system takes at
 * once, the rest kept for the courier thread to send. Result: length as
 * passed; 0 when there is no socket, and 0, with none of the bytes sent,
 * when the system takes none of them at once (none while earlier bytes
 * wait) and what the library holds unsent would exceed 16 MiB with them (a
 * single write of more than 16 MiB to a connection that still sends is
 * always refused; one the system has begun to take keeps its rest), or no
 * memory can be had for them. Send failures, and a
 * socket that is not connected, are not reported: such a socket takes any
 * length and sends nothing. */
MF_EXPORT int32_t MF_CALL writeEthernet(const uint8_t *data, int32_t length);

/* Copies the received bytes, at most 65535 per call, into buffer; any more
 * stay waiting for the next call. Give it 65535 bytes of room, or at least
 * what CountsEthernet last reported plus what may arrive since.
 * Result: bytes copied (0: buffer untouched); -1 when there is no socket. */
MF_EXPORT int32_t MF_CALL readEthernet(uint8_t *buffer);

/* Discards the bytes received by the start of the call; bytes that arrive
 * during it stay. Result: 1; 0 when there is no socket. */
MF_EXPORT int32_t MF_CALL ClearEthernet(void);

/* Received bytes waiting; -1 when there is no socket. */
MF_EXPORT int32_t MF_CALL CountsEthernet(void);

/* ---- Server mailbox ---------------------------------------------------- */
/*
 * The host's Ethernet server is reached through five 16-bit words of its
 * state record (byte offsets from the record's start) and two files in the
 * current directory, "tcpwrite" and "tcpread":
 *   121684 writeRequest   121686 readRequest   121690 countsRequest
 *   121692 countsValue (unsigned)              121694 clearRequest
 * Each call raises its request word to 1 and tests it after each pause of
 * 10 ms (the library's own pause, as DELAY(10) makes it: a DELAY that the
 * host program exports does not replace it), at most 201 times (so at
 * least 2.01 s without an answer). Any value other than 1 is the host's answer; without one the word
 * stays 1. The library never lowers a word itself.
 * record: the host's state record, at least 121696 bytes, at an even
 * address. The host answers from another thread without a lock: each word is
 * one 16-bit atomic access, stores release and loads acquire, so what the
 * host prepares ("tcpread", countsValue) before it stores its answer is seen
 * with the answer. The library writes and closes "tcpwrite", or clears
 * countsValue, before it raises the request. Either name must be a regular
 * file (or a link to one) or missing: any other kind (a FIFO, a directory,
 * a device) counts as a file that cannot be opened, and no open waits.
 * These four calls must not overlap one another.
 */

/* Writes length bytes of data to "tcpwrite" (emptied first; none for a
 * length of 0 or less), closes it, then raises writeRequest. The file keeps
 * the bytes afterwards, answered or not. Result: 1 answered, 0 not
 * answered, -1 at once when "tcpwrite" cannot be created, or when it does
 * not take all length bytes (a full file system, a file size limit, any
 * write or close error): the mailbox is then not touched, so the host never
 * sends a cut message, and the file may hold part of the bytes. */
MF_EXPORT int32_t MF_CALL ServerwriteEthernet(const uint8_t *data, int32_t length, void *record);

/* Raises readRequest; once answered copies the whole of "tcpread" into
 * buffer, no NUL added, which must hold the whole file: the host decides its
 * size (the reference host writes at most 65535 bytes). Without an answer the
 * file is not opened. Result: bytes copied; 0 when not answered, when
 * "tcpread" cannot be opened, is empty or holds more than 2147483647 bytes,
 * the most a result can count (the buffer is then untouched). */
MF_EXPORT int32_t MF_CALL ServerreadEthernet(uint8_t *buffer, void *record);

/* Clears countsValue, raises countsRequest. Result: countsValue, unsigned
 * (0..65535), once answered; 0 when not answered, as for a count of 0. */
MF_EXPORT int32_t MF_CALL ServerCountsEthernet(void *record);

/* Raises clearRequest. Result: 1 answered, 0 not answered. */
MF_EXPORT int32_t MF_CALL ServerClearEthernet(void *record);

/* ---- Pointer types of the exports -------------------------------------- */
/*
 * For a host that resolves the exports at run time (dlsym, GetProcAddress):
 * MF_<name>_FN is the type of a pointer to the export <name>, with its
 * calling convention, e.g.
 *     MF_SWAPB_FN swapb = (MF_SWAPB_FN)GetProcAddress(dll, "SWAPB");
 * The two constructor entries are thiscall member functions on 32-bit
 * Windows and have no such type.
 */
typedef int32_t (MF_CALL *MF_SWAPB_FN)(int32_t);
typedef int32_t (MF_CALL *MF_SWAPW_FN)(int32_t);
typedef int32_t (MF_CALL *MF_HIByte_FN)(int32_t);
typedef int32_t (MF_CALL *MF_LOByte_FN)(int32_t);
typedef int32_t (MF_CALL *MF_HIWord_FN)(int32_t);
typedef int32_t (MF_CALL *MF_LOWord_FN)(int32_t);
typedef int32_t (MF_CALL *MF_GETBIT_FN)(int32_t, int32_t);
typedef int32_t (MF_CALL *MF_SETBIT_FN)(int32_t, int32_t, int32_t);
typedef int32_t (MF_CALL *MF_INVBIT_FN)(int32_t, int32_t);
typedef int32_t (MF_CALL *MF_BCD2BIN_FN)(int32_t);
typedef int32_t (MF_CALL *MF_BIN2BCD_FN)(int32_t);
typedef int16_t (MF_CALL *MF_ASCII2HEX_FN)(uint8_t *, int32_t);
typedef int32_t (MF_CALL *MF_HEX2ASCII_FN)(uint8_t *, int32_t);
typedef int32_t (MF_CALL *MF_ASCII2DEC_FN)(uint8_t *, int32_t);
typedef void (MF_CALL *MF_DEC2ASCII_FN)(uint8_t *, int32_t, int32_t);
typedef float (MF_CALL *MF_ASCII2FLOAT_FN)(const uint8_t *, int32_t);
typedef int32_t (MF_CALL *MF_FLOAT2ASCII_FN)(uint8_t *, float);
typedef int32_t (MF_CALL *MF_ADDSUM_FN)(const uint8_t *, int32_t);
typedef int32_t (MF_CALL *MF_XORSUM_FN)(const uint8_t *, int32_t);
typedef int32_t (MF_CALL *MF_CRC_FN)(const uint8_t *, int32_t);
typedef void (MF_CALL *MF_GetTime_FN)(uint32_t, int32_t *, int32_t *, int32_t *, int32_t *,
    int32_t *, int32_t *);
typedef uint32_t (MF_CALL *MF_MakeTime_FN)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
typedef uint32_t (MF_CALL *MF_CurrentTime_FN)(void);
typedef void (MF_CALL *MF_GETSYSTIME_FN)(int32_t *, int32_t *, int32_t *, int32_t *, int32_t *,
    int32_t *);
typedef int32_t (MF_CALL *MF_SETSYSTIME_FN)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
typedef void (MF_CALL *MF_DELAY_FN)(uint32_t);
typedef int32_t (MF_CALL *MF_comByteAvailable_FN)(QextSerialPort *, QextSerialPort *, int32_t);
typedef int32_t (MF_CALL *MF_sendToCom_FN)(QextSerialPort *, QextSerialPort *, int32_t,
    const uint8_t *, int32_t);
typedef int32_t (MF_CALL *MF_getFromCom_FN)(QextSerialPort *, QextSerialPort *, int32_t, uint8_t *);
typedef void (MF_CALL *MF_comClear_FN)(QextSerialPort *, QextSerialPort *, int32_t);
typedef int32_t (MF_CALL *MF_InitEthernet_FN)(const char *, int32_t);
typedef int32_t (MF_CALL *MF_writeEthernet_FN)(const uint8_t *, int32_t);
typedef int32_t (MF_CALL *MF_readEthernet_FN)(uint8_t *);
typedef int32_t (MF_CALL *MF_ClearEthernet_FN)(void);
typedef int32_t (MF_CALL *MF_CountsEthernet_FN)(void);
typedef int32_t (MF_CALL *MF_ServerwriteEthernet_FN)(const uint8_t *, int32_t, void *);
typedef int32_t (MF_CALL *MF_ServerreadEthernet_FN)(uint8_t *, void *);
typedef int32_t (MF_CALL *MF_ServerCountsEthernet_FN)(void *);
typedef int32_t (MF_CALL *MF_ServerClearEthernet_FN)(void *);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* MACROFUNCTION_H */
