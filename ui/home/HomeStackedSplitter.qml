// The horizontal band between the preview pane above and the actions pane below.
HomeSplitterBand {
    stacked: true
    band_id: "home-stack-splitter"
    label: "プレビューと操作の高さを調整"
}
