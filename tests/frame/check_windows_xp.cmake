# Refuses a Windows image (DLL or program) that Windows XP SP3 would not load
# or run: a PE header asking for a newer Windows than 5.1, or an import of a
# function that XP's system DLLs lack (Vista and later). Reads the image
# with objdump -p.
#   cmake -DOBJDUMP=<objdump> -DIMAGE=<file.dll|file.exe> -P check_windows_xp.cmake
cmake_minimum_required(VERSION 3.25)

# <dll>|<regular expression of function names that XP's copy does not export>
set(newer_than_xp
    # kernel32: ticks, zone rules per year, the Vista synchronisation
    # primitives, fiber-local storage, newer file, process, locale and
    # thread calls.
    "kernel32.dll|^GetTickCount64$"
    "kernel32.dll|^GetTimeZoneInformationForYear$"
    "kernel32.dll|^(Get|Set|Enum)DynamicTimeZoneInformation$"
    "kernel32.dll|^(InitializeConditionVariable|SleepConditionVariable(CS|SRW)|Wake(All)?ConditionVariable)$"
    "kernel32.dll|SRWLock"
    "kernel32.dll|^InitOnce"
    "kernel32.dll|^Fls(Alloc|Free|GetValue|SetValue)$"
    "kernel32.dll|^(CancelIoEx|CancelSynchronousIo|GetOverlappedResultEx|GetQueuedCompletionStatusEx|SetFileCompletionNotificationModes)$"
    "kernel32.dll|^(GetFileInformationByHandleEx|SetFileInformationByHandle|GetVolumeInformationByHandleW|CopyFile2|CreateFile2)$"
    "kernel32.dll|^(CreateSymbolicLink|GetFinalPathNameByHandle)[AW]$"
    "kernel32.dll|^GetSystemTimePreciseAsFileTime$"
    "kernel32.dll|^Create(Event|Mutex|Semaphore|WaitableTimer)Ex[AW]$"
    "kernel32.dll|^SetWaitableTimerEx$"
    "kernel32.dll|^GetCurrentProcessorNumber(Ex)?$"
    "kernel32.dll|^(GetActive|GetMaximum)Processor(Group)?Count$"
    "kernel32.dll|^GetLogicalProcessorInformationEx$"
    "kernel32.dll|^QueryFullProcessImageName[AW]$"
    "kernel32.dll|LocaleName"
    "kernel32.dll|^(CompareString|LCMapString|GetLocaleInfo|GetDateFormat|GetTimeFormat|GetNumberFormat|GetCurrencyFormat|EnumSystemLocales|GetCalendarInfo|FindNLSString|GetNLSVersion|EnumTimeFormats|EnumDateFormatsEx|EnumCalendarInfoEx)Ex$"
    "kernel32.dll|PreferredUILanguages$"
    "kernel32.dll|^(Set|Get)ThreadDescription$"
    "kernel32.dll|^(WaitOnAddress|WakeByAddressSingle|WakeByAddressAll)$"
    "kernel32.dll|Threadpool"
    "kernel32.dll|^(GetErrorMode|GetThreadErrorMode|SetThreadErrorMode)$"
    "kernel32.dll|^(GetProductInfo|GetThreadId|GetProcessIdOfThread|FlushProcessWriteBuffers)$"
    "kernel32.dll|^(Initialize|Update|Delete)ProcThreadAttributeList$"
    "kernel32.dll|^Query(Thread|Process|IdleProcessor)CycleTime$"
    "kernel32.dll|^K32"
    "kernel32.dll|^(AddDllDirectory|RemoveDllDirectory|SetDefaultDllDirectories)$"
    "kernel32.dll|^(RaiseFailFastException|CreateRemoteThreadEx|GetCurrentThreadStackLimits)$"
    "kernel32.dll|^InterlockedCompareExchange64$"
    "kernel32.dll|^GetNamedPipe(Client|Server)(ProcessId|SessionId)$"
    "kernel32.dll|^(Wer|RegisterApplicationRe(start|covery))"
    # advapi32: the Vista registry helpers and event tracing.
    "advapi32.dll|^Reg(GetValue|DeleteTree|SetKeyValue|DeleteKeyValue|CopyTree|LoadMUIString|DeleteKeyEx)[AW]$"
    "advapi32.dll|^Reg(Open|Create)KeyTransacted[AW]$"
    "advapi32.dll|^Event(Register|Unregister|Write|WriteEx|WriteString|WriteTransfer|Enabled|ProviderEnabled|ActivityIdControl|SetInformation)$"
    # ws2_32: poll, the text address converters, the Ex name lookups.
    "ws2_32.dll|^(WSAPoll|inet_pton|inet_ntop|InetPton[AW]?|InetNtop[AW]?)$"
    "ws2_32.dll|^(GetAddrInfoEx|FreeAddrInfoEx|SetAddrInfoEx|GetAddrInfoExCancel)"
    "ws2_32.dll|^(WSAConnectByName[AW]|WSAConnectByList|WSASendMsg|GetHostNameW)$"
    # msvcrt: XP's copy has neither the bounds-checked *_s functions nor the
    # *_l locale variants, nor the 32-bit time and stat aliases.
    "msvcrt.dll|_s$"
    "msvcrt.dll|_l$"
    "msvcrt.dll|^(_fseeki64|_ftelli64|_recalloc|_aligned_msize|strnlen|wcsnlen)$"
    "msvcrt.dll|^_(time|localtime|gmtime|mktime|mkgmtime|ctime|wctime|difftime|ftime|utime|wutime|futime|findfirst|findnext|wfindfirst|wfindnext)32$"
    "msvcrt.dll|^_w?f?stat(32|32i64|64i32)$"
    "msvcrt.dll|^_(get|set)_(errno|doserrno|invalid_parameter_handler|printf_count_output|fmode|pgmptr|wpgmptr)$"
    "msvcrt.dll|^(_create_locale|_free_locale|_get_current_locale|_configthreadlocale)$")

execute_process(COMMAND ${OBJDUMP} -p ${IMAGE} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} -p ${IMAGE} failed")
endif()

set(problems "")
# XP is Windows 5.1: its loader refuses an image that asks for 6.0.
foreach(field OSystem Subsystem)
    string(REGEX MATCH "Major${field}Version[ \t]+([0-9]+)" _ "${dump}")
    set(major "${CMAKE_MATCH_1}")
    string(REGEX MATCH "Minor${field}Version[ \t]+([0-9]+)" _ "${dump}")
    set(minor "${CMAKE_MATCH_1}")
    if(major STREQUAL "" OR minor STREQUAL "")
        string(APPEND problems "no ${field} version in the PE header\n")
    elseif(major GREATER 5 OR (major EQUAL 5 AND minor GREATER 1))
        string(APPEND problems "the PE header asks for ${field} version ${major}.${minor}\n")
    endif()
endforeach()

# objdump lists each DLL's imports under "DLL Name:", one per line as
# <address> <hint> <name>.
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")
set(dll "")
set(count 0)
foreach(line IN LISTS lines)
    if(line MATCHES "DLL Name: *([^ \t]+)")
        string(TOLOWER "${CMAKE_MATCH_1}" dll)
    elseif(dll AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+ +([A-Za-z_][A-Za-z0-9_@?$]*)$")
        set(name "${CMAKE_MATCH_1}")
        math(EXPR count "${count} + 1")
        foreach(entry IN LISTS newer_than_xp)
            string(FIND "${entry}" "|" bar)
            string(SUBSTRING "${entry}" 0 ${bar} from)
            math(EXPR bar "${bar} + 1")
            string(SUBSTRING "${entry}" ${bar} -1 pattern)
            if(dll STREQUAL from AND name MATCHES "${pattern}")
                string(APPEND problems "imports ${name} from ${dll}, which Windows XP lacks\n")
            endif()
        endforeach()
    elseif(line MATCHES "^[^\t ]")
        set(dll "")
    endif()
endforeach()
if(count EQUAL 0)
    string(APPEND problems "no imports found: objdump's format not understood\n")
endif()
message(STATUS "${IMAGE}: ${count} imports checked")
if(problems)
    message(FATAL_ERROR "${IMAGE} does not load on Windows XP:\n${problems}")
endif()
