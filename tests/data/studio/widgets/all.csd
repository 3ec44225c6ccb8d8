<GameFile>
  <PropertyGroup Name="scene" Type="Node" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <ObjectData Name="holder" ctype="GameNodeObjectData">
        <Children>
          <AbstractNodeData Name="root" ComboBoxIndex="2" ctype="PanelObjectData">
            <SingleColor A="255" R="0" G="0" B="0" />
            <FirstColor A="255" R="255" G="0" B="0" />
            <EndColor A="255" R="0" G="0" B="255" />
            <ColorVector ScaleX="0.0000" ScaleY="1.0000" />
            <Size X="240" Y="160" />
            <AnchorPoint ScaleX="0" ScaleY="0" />
            <Position X="0" Y="0" />
            <Children>
              <AbstractNodeData Name="button" Scale9Enable="True" Scale9OriginX="5" Scale9OriginY="5" Scale9Width="10" Scale9Height="10" ctype="ButtonObjectData">
                <Size X="60" Y="30" />
                <AnchorPoint ScaleX="0" ScaleY="0" />
                <Position X="10" Y="120" />
                <NormalFileData Type="Normal" Path="studio/red.png" Plist="" />
                <PressedFileData Type="Normal" Path="studio/red.png" Plist="" />
                <DisabledFileData Type="Normal" Path="studio/red.png" Plist="" />
              </AbstractNodeData>
              <AbstractNodeData Name="image" ctype="ImageViewObjectData">
                <Size X="20" Y="20" />
                <AnchorPoint ScaleX="0" ScaleY="0" />
                <Position X="80" Y="120" />
                <FileData Type="Normal" Path="studio/red.png" Plist="" />
              </AbstractNodeData>
              <AbstractNodeData Name="bar" ProgressInfo="50" ctype="LoadingBarObjectData">
                <Size X="100" Y="20" />
                <AnchorPoint ScaleX="0" ScaleY="0" />
                <Position X="10" Y="80" />
                <ImageFileData Type="Normal" Path="studio/white.png" Plist="" />
              </AbstractNodeData>
              <AbstractNodeData Name="slider" PercentInfo="75" ctype="SliderObjectData">
                <Size X="100" Y="20" />
                <AnchorPoint ScaleX="0" ScaleY="0" />
                <Position X="120" Y="80" />
                <BackGroundData Type="Normal" Path="studio/white.png" Plist="" />
                <BallNormalData Type="Normal" Path="studio/blue.png" Plist="" />
                <BallPressedData Type="Normal" Path="studio/blue.png" Plist="" />
                <BallDisabledData Type="Normal" Path="studio/blue.png" Plist="" />
                <ProgressBarData Type="Normal" Path="studio/white.png" Plist="" />
              </AbstractNodeData>
              <AbstractNodeData Name="atlas" LabelText="012" CharWidth="16" CharHeight="24" StartChar="0" ctype="TextAtlasObjectData">
                <Size X="0" Y="0" />
                <AnchorPoint ScaleX="0" ScaleY="0" />
                <Position X="10" Y="40" />
                <LabelAtlasFileImage_CNB Type="Normal" Path="text/maps/digits.png" Plist="" />
              </AbstractNodeData>
              <AbstractNodeData Name="bmfont" LabelText="AB" ctype="TextBMFontObjectData">
                <Size X="0" Y="0" />
                <AnchorPoint ScaleX="0" ScaleY="0" />
                <Position X="120" Y="40" />
                <LabelBMFontFile_CNB Type="Normal" Path="text/mono.fnt" Plist="" />
              </AbstractNodeData>
              <AbstractNodeData Name="label" LabelText="Hi" FontSize="20" ctype="TextObjectData">
                <Size X="0" Y="0" />
                <AnchorPoint ScaleX="0" ScaleY="0" />
                <Position X="10" Y="10" />
              </AbstractNodeData>
            </Children>
          </AbstractNodeData>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
