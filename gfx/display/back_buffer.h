// The back buffer that all drawing goes to: cleared, and presented to video memory at the
// vertical retrace.
#pragma once

// Copies the back buffer to video memory, then waits for the vertical retrace.
void present();
// Fills the back buffer with the low 8 bits of `colour`.
void clear_back(int colour);
