// VESA BIOS Extension: detection, mode set-up and the bank shown in the window.
#pragma once

#include <cstdint>

// Allocates the 512-byte real-mode transfer buffer (DPMI 0100h).
void vbe_buffer_alloc();
// One VBE function through DPMI 0300h; 1 on success (EAX = 004Fh), 0 on failure (gfx_error
// names the function and the answer).
int vbe_call(uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx);
// 1 when a VBE BIOS answers 4F00h with the "VESA" signature.
int vbe_detect();
// Sets a VBE mode and fills the Screen geometry; 1 on success.
int vbe_set_mode(int mode);
// Makes 64 KB bank `bank` of the frame visible in the window (cached).
void vbe_set_bank(int bank);
// 0 on success, -1 on failure, said in gfx_error (with the modes the card offers when it
// refuses this one); without a VBE also "VESA BIOS Not Found !!!!" on standard output, through
// gfx_message.
int vesa_init(int mode);
