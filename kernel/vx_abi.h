// Offsets and numbers shared by the kernel and compiled simulation code.
//
// This header is the single source of these constants: the test fixture
// builder (tests/vxbuild) reads every "NAME = value," line of the enums below
// and hands them to the assembler as .equ symbols, so keep one constant per
// line in that form (decimal or 0x hexadecimal, no expressions).
#pragma once

#include <cstdint>

namespace vx {

// Signature of a simulation executable: five format bytes, then the version.
inline constexpr unsigned char kSignature[6] = {0x8a, 0x4b, 0x31, 0x1a, 0xeb, 0x05};

// Byte offsets of the image header at the start of the loaded image.
enum HeaderSlot : uint32_t {
    HDR_NOW = 0x00,          // sim_time, 8 bytes
    HDR_WAKE_REASON = 0x08,  // 1 when woken by the timeout
    SVC_RUN_TIME_HALT = 0x0c,
    ARG_EVENT_LIST = 0x10,  // also the sensitivity list of wait_header
    ARG_ACTIVE_LIST = 0x14,
    SVC_WAIT_HEADER = 0x18,
    SVC_SIGNAL_ASSIGNMENT = 0x20,
    SVC_ARENA_ALLOC = 0x24,
    SVC_WAIT_RESUME = 0x28,
    SVC_ASSERT_VIOLATION = 0x30,
    HDR_CLEARED_38 = 0x38,
    HDR_CLEARED_3C = 0x3c,
    ARG_DELAY = 0x40,  // sim_time, 8 bytes
    SVC_NEW_ARRAY_VALUE = 0x4c,
    ARG_ATTRIBUTE_PLACE = 0x50,  // saved stack size on resume
    ARG_SECOND_SIGNAL = 0x54,    // saved stack buffer on resume
    HDR_CLEARED_58 = 0x58,
    SVC_INIT_ARRAY = 0x5c,
    SVC_ACTIVE_VALUES = 0x60,
    SVC_ARRAY_SHIFT = 0x64,
    SVC_DECLARE_VHDL_FILE = 0x68,
    SVC_DESTROY_VHDL_FILE = 0x6c,
    SVC_VHDL_READ = 0x70,
    SVC_VHDL_READ_LENGTH = 0x74,
    SVC_VHDL_WRITE = 0x78,
    SVC_VHDL_ENDFILE = 0x7c,
    SVC_TEXTIO_READLINE = 0x80,
    SVC_TEXTIO_WRITELINE = 0x84,
    SVC_TEXTIO_READ = 0x88,
    SVC_TEXTIO_WRITE = 0x8c,
    SVC_TEXTIO_ENDLINE = 0x90,
    SVC_CONCAT_ARRAYS = 0x94,
    SVC_NESTED_TO_ARRAY = 0x98,
    SVC_SIM_ALLOC = 0x9c,
    SVC_WAIT_ON = 0xa0,
    SVC_FREE_AND_CLEAR = 0xa4,
    SVC_VALUE_OF_REAL = 0xa8,
    SVC_VHDL_FILE_CLOSE = 0xac,
    SVC_VHDL_FILE_OPEN = 0xb0,
    SVC_VHDL_FILE_OPEN_STATUS = 0xb4,
    SVC_RANGE_ARRAY = 0xb8,
    SVC_IMAGE_OF = 0xbc,
    SVC_VALUE_OF_INT = 0xc0,
    SVC_KERNEL_MALLOC = 0xc4,
    SVC_KERNEL_FREE = 0xc8,
    SVC_WAIT_SAVING_STACK = 0xcc,
    SVC_NOTHING = 0xd0,
    SVC_SCHEDULE_TRANSACTION = 0xd4,
    SVC_VITAL_GLITCH = 0xd8,
    SVC_VITAL_RECOVERY_REMOVAL_CHECK = 0xdc,
    SVC_VITAL_SETUP_HOLD_CHECK = 0xe0,
    SVC_VITAL_PERIOD_PULSE_CHECK = 0xe4,
    SVC_VITAL_CALC_DELAY = 0xe8,
    HDR_SIZE = 0xec,  // bytes the header occupies
};

// Where the loader places an image of a page or more: IMAGE_MAP_OFFSET
// bytes into a mapping that starts on a page boundary, so on a page of its
// own.
enum ImagePlacement : uint32_t {
    IMAGE_PAGE_SIZE = 4096,
    IMAGE_MAP_OFFSET = 4096,
};

// Tags of the load records (read by load_bin).
enum LoadTag : uint32_t {
    LOAD_END = 0,
    LOAD_RELOCATIONS = 1,
    LOAD_IMPORTS = 4,
    LOAD_CODE_IMAGE = 5,
    LOAD_IDENTIFIERS = 6,
};

// Tags of the kernel records (read by init_kernel).
enum KernelTag : uint32_t {
    KERNEL_END = 0,
    KERNEL_DEBUG_LINES = 2,
    KERNEL_TYPE_TABLES = 3,
};

// Process start lists.
enum StartMark : uint32_t {
    START_END_LIST1 = 0xfffffffe,
    START_END_ALL = 0xffffffff,
};

// Import ids: the kernel entries that import fix-ups bind.  Data imports
// receive an absolute address, code imports a call-relative offset.
enum ImportId : uint32_t {
    IMP_CURRENT_PROCESS = 1,  // data
    IMP_DEFERRED_RECORD = 2,  // data
    IMP_DEFER_ASSIGNMENT = 3,
    IMP_RESOLVE_FOREIGN_CALL = 4,
    IMP_AX_ENTRY_5 = 5,
    IMP_AX_ENTRY_6 = 6,
    IMP_NEW_SIGNAL = 7,
    IMP_INIT_AX_SIM = 8,
    IMP_AX_ENTRY_9 = 9,
    IMP_AX_ENTRY_10 = 10,
    IMP_AX_ENTRY_11 = 11,
    IMP_AX_ENTRY_12 = 12,
    IMP_ASSIGN_NOW = 13,
    IMP_SUSPEND_PROCESS = 14,
    IMP_CANCEL_SIGNAL_TRANSACTIONS = 15,
    IMP_NEW_TRANSACTION = 16,
    IMP_ARRAY_COMPARE = 17,
    IMP_RESUME_STUB = 18,
    IMP_TIME_TIMES_REAL = 19,
    IMP_TIME_DIV_REAL = 20,
    IMP_TIME_DIV_TIME = 21,
    IMP_INT_POWER = 22,
    IMP_REAL_POWER = 23,
    IMP_KERNEL_STACK = 24,      // data
    IMP_RESUME_COPY_SIZE = 25,  // data
    IMP_INSTANCE_DATA = 26,     // data
    IMP_COUNT = 26,
};

// True for the import ids that bind a kernel word rather than a routine.
constexpr bool import_is_data(uint32_t id) {
    return id == IMP_CURRENT_PROCESS || id == IMP_DEFERRED_RECORD || id == IMP_KERNEL_STACK ||
           id == IMP_RESUME_COPY_SIZE || id == IMP_INSTANCE_DATA;
}

// Bytes of the hierarchy stream.
enum HierarchyTag : uint32_t {
    HIER_BLOCK = 0x42,        // 'B'
    HIER_BLOCK_END = 0x45,    // 'E'
    HIER_SIGNAL = 0x53,       // 'S'
    HIER_SIGNAL_PAIR = 0x4c,  // 'L'
    HIER_END = 0x44,          // 'D'
    HIER_FLAG_ARRAY = 0x08,   // flags byte: array signal
};

// Kinds of type descriptor entries.
enum TypeKind : uint32_t {
    TK_END = 0,
    TK_INTEGER = 1,
    TK_REAL = 2,
    TK_BIT = 3,
    TK_TIME = 4,
    TK_STRING = 5,
    TK_BOOLEAN = 6,
    TK_CHARACTER = 7,
    TK_NAMED_REF = 10,
    TK_SUBTYPE_REF = 11,
    TK_ENUM = 12,
    TK_RECORD = 13,
    TK_CARRAY = 14,
    TK_UARRAY = 15,
    TK_ACCESS = 16,
    TK_FILE = 17,
};

// Records that compiled code reads or writes directly; the kernel checks
// its structures against these offsets.

// The process record (sim_process).
enum ProcessField : uint32_t {
    PROC_FLAGS = 0,
    PROC_CONTINUATION = 4,
    PROC_WAKE_TIME = 8,  // sim_time; relative timeout for wait_header
    PROC_SENSITIVITY = 16,
    PROC_EXIT_ADDRESS = 20,
    PROC_RESUME_CELL = 24,
    PROC_SAVED_SIZE = 28,
    PROC_SAVED_BUFFER = 32,
    PROC_INLINE_WORD = 36,
    PROC_INSTANCE = 40,
    PROC_ENTRIES = 44,
    PROC_QUEUE_PREV = 48,
    PROC_QUEUE_NEXT = 52,
    PROC_SIZE = 56,
};

// Flags of a process record.
enum ProcessFlag : uint32_t {
    PF_TIMED = 1,
    PF_WAITING = 2,
    PF_ONE_SHOT = 4,
    PF_POSTPONED = 8,
    PF_MARK = 128,
};

// The transaction record; a value of more than 4 bytes continues past
// TRANS_SIZE - 4 in a record of TRANS_SIZE - 4 + size bytes.
enum TransactionField : uint32_t {
    TRANS_TIME = 0,    // sim_time; relative while prepared
    TRANS_REPEAT = 8,  // sim_time
    TRANS_SPARE = 16,
    TRANS_FLAGS = 20,
    TRANS_VALUE_SIZE = 24,
    TRANS_VALUE = 28,
    TRANS_TARGET = 32,
    TRANS_FLAG_PLACE = 36,
    TRANS_ATTRIBUTE_PLACE = 40,
    TRANS_SECOND_SIGNAL = 44,
    TRANS_EVENT_LIST = 48,
    TRANS_ACTIVE_LIST = 52,
    TRANS_PREV = 56,
    TRANS_NEXT = 60,
    TRANS_CHAIN_PREV = 64,
    TRANS_CHAIN_NEXT = 68,
    TRANS_TIME_NODE = 72,
    TRANS_INLINE_VALUE = 76,
    TRANS_SIZE = 80,
};

// Flags of transactions and deferred assignments; the attribute-record
// kind (1 to 7) sits at TF_KIND_SHIFT.
enum TransactionFlag : uint32_t {
    TF_TRANSPORT = 1,
    TF_ZERO_DELAY = 2,
    TF_NULL = 4,
    TF_MARKER = 8,
    TF_CONNECTING = 16,
    TF_REPEAT = 256,
    TF_KIND_SHIFT = 16,
};

// The deferred-assignment record that import 2 points at.
enum DeferredField : uint32_t {
    DEFER_FLAGS = 0,
    DEFER_VALUE_SIZE = 4,
    DEFER_TARGET = 8,
    DEFER_FLAG_PLACE = 12,
    DEFER_ATTRIBUTE_PLACE = 16,
    DEFER_SECOND_SIGNAL = 20,
    DEFER_VALUE = 24,
    DEFER_INLINE_VALUE = 28,
    DEFER_EVENT_LIST = 32,
    DEFER_SET_LINK = 36,
    DEFER_SIZE = 40,
};

// Bits of a signal's flag byte.
enum SignalBit : uint32_t {
    SB_ACTIVE = 1,
    SB_EVENT = 2,
    SB_CONNECTED = 8,
};

// The VITAL timing data record (VitalTimingDataType) that the setup/hold
// and recovery/removal checks keep: 32-bit words and 64-bit times.
enum TimingDataField : uint32_t {
    VTD_NOT_FIRST = 0,
    VTD_REF_LAST = 4,  // X01 position
    VTD_REF_TIME = 8,
    VTD_HOLD_ENABLE = 16,
    VTD_TEST_LAST = 20,  // X01Z position
    VTD_TEST_TIME = 24,
    VTD_SETUP_ENABLE = 32,
    VTD_SIZE = 36,
};

// The VITAL period data record (VitalPeriodDataType) of the period/pulse check.
enum PeriodDataField : uint32_t {
    VPD_LAST = 0,  // X01 position
    VPD_RISE = 4,
    VPD_FALL = 12,
    VPD_NOT_FIRST = 20,
    VPD_SIZE = 24,
};

}  // namespace vx
