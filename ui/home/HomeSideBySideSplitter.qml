// The vertical band between the preview pane and the actions pane side by side.
HomeSplitterBand {
    stacked: false
    band_id: "home-splitter"
    label: "プレビューと操作の幅を調整"
}
