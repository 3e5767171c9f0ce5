#pragma once

class QDialog;

// Shows a dialog as a sheet over its window: without the system frame, with
// rounded corners of the given radius, and with the window behind it dimmed
// while it is open. The dialog keeps its own modality and ways of closing.
void makeRoundedSheet(QDialog *dialog, int radius);
