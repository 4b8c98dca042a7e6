// The vertical band between the preview pane and the actions pane side by side.
HomeSplitterBand {
    stacked: false
    band_id: "home-splitter"
    increment_label: "プレビューを広げる"
    decrement_label: "プレビューを狭める"
    label: "プレビューと操作の幅を調整"
}
