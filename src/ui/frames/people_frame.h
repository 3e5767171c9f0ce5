/*
 * Declares the people screen, whose add button opens the person dialog.
 */
#pragma once

#include "frames/letter_group_frame.h"

class PeopleFrame : public LetterGroupFrame
{
    Q_OBJECT
public:
    explicit PeopleFrame(QWidget *parent = nullptr);

    void _loadPeople() { _loadGroup(); }
    void _showAddPersonDialog();

protected:
    void _onAdd() override { _showAddPersonDialog(); }
};
