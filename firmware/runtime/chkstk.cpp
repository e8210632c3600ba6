// The stack probe that the x86-64 Windows code model calls before a function
// reserves a frame of a page or more. RAX holds the frame size; every page
// from the current stack pointer down to the new frame's end is touched once,
// lowest address last, and no register but R10 and R11 changes. The caller
// itself moves RSP afterwards.
__asm__(
    ".text\n"
    ".globl __chkstk\n"
    ".def __chkstk; .scl 2; .type 32; .endef\n"
    "__chkstk:\n"
    "  pushq %r10\n"
    "  pushq %r11\n"
    "  leaq 24(%rsp), %r10\n"  // the caller's RSP before it called us
    "  movq %r10, %r11\n"
    "  subq %rax, %r11\n"      // the lowest address of the frame
    "  cmpq %r10, %r11\n"
    "  jbe 1f\n"
    "  xorq %r11, %r11\n"      // a wrap below zero probes down to zero
    "1:\n"
    "  andq $-4096, %r10\n"
    "2:\n"
    "  cmpq %r11, %r10\n"
    "  jbe 3f\n"
    "  subq $4096, %r10\n"
    "  testb $0, (%r10)\n"
    "  jmp 2b\n"
    "3:\n"
    "  popq %r11\n"
    "  popq %r10\n"
    "  retq\n");
