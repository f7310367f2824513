import QtQuick

// Two columns, 8 apart; each row as tall as its tallest item (the Grid positioner's own rule), 24
// between rows.
Grid {
    columns: 2
    columnSpacing: 8
    rowSpacing: 24
}
