// The horizontal band between the preview pane above and the actions pane below.
HomeSplitterBand {
    stacked: true
    band_id: "home-stack-splitter"
    increment_label: "プレビューを高くする"
    decrement_label: "プレビューを低くする"
    label: "プレビューと操作の高さを調整"
}
